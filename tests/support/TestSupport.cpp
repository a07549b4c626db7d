/*
 * Locates the test home and fixtures, and loads files for comparison.
 */
#include "TestSupport.h"

namespace testing_support
{
juce::File testHome()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
}

juce::File fixture (const std::string& relativePath)
{
    return juce::File (VESMOR_FIXTURE_DIR).getChildFile (relativePath);
}

juce::MemoryBlock readBlock (const juce::File& file)
{
    // The block stays empty when the file cannot be read.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace testing_support
