#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace testing_support
{
// The private home folder that the test main made for this run.
juce::File testHome();

// A file below tests/fixtures.
juce::File fixture (const std::string& relativePath);

// The whole content of a file as a memory block.
juce::MemoryBlock readBlock (const juce::File& file);
} // namespace testing_support
