// libFuzzer target for the two ways a state blob enters the plug-in: the host's
// setStateInformation and a preset file loaded by the preset manager. Each input goes
// through both; afterwards the state must be either untouched or a tree of this
// plug-in with every parameter finite and in range. JUCE assertions count as crashes.

#include "presets/ProcessorPresetManager.h"
#include "tests/presets/TestProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>

namespace
{
class AbortingLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;

        if (message.contains ("JUCE Assertion failure"))
            std::abort();
    }
};

struct Fixture
{
    Fixture()
    {
        juce::Logger::setCurrentLogger (&logger);
        // A memory-backed folder where there is one: the file is rewritten for every input.
        const juce::File sharedMemory ("/dev/shm");
        const auto base = sharedMemory.isDirectory() ? sharedMemory : juce::File::getSpecialLocation (juce::File::tempDirectory);
        folder = base.getNonexistentChildFile ("vesmor-fuzz-presets", {}, false);
        manager = std::make_unique<ProcessorPresetManager> (processor, &processor.valueTreeState, folder, ".rcp");
        manager->setFileDialog ([] (const ProcessorPresetManager::FileRequest&) { return juce::File(); });
        processor.getStateInformation (initialState);
        presetFile = folder.getChildFile ("Input.rcp");
    }

    ~Fixture()
    {
        manager.reset();
        folder.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    // Plain stdio: JUCE's file streams sync to disk on every close, which would make
    // the disk, not the code, the limit of the fuzzing rate.
    void writePresetFile (const uint8_t* data, size_t size)
    {
        if (auto* file = std::fopen (presetFile.getFullPathName().toRawUTF8(), "wb"))
        {
            if (size > 0)
                std::fwrite (data, 1, size, file);

            std::fclose (file);
        }
    }

    void checkAndReset()
    {
        const auto& state = processor.valueTreeState.state;

        if (! state.hasType ("VESMOR"))
            std::abort();

        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();

            if (! std::isfinite (value) || value < 0.0f || value > 1.0f)
                std::abort();
        }

        processor.setStateInformation (initialState.getData(), static_cast<int> (initialState.getSize()));
    }

    AbortingLogger logger;
    juce::ScopedJuceInitialiser_GUI juce;
    preset_testing::TestProcessor processor;
    juce::File folder, presetFile;
    std::unique_ptr<ProcessorPresetManager> manager;
    juce::MemoryBlock initialState;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Fixture fixture;

    if (size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return 0;

    fixture.processor.setStateInformation (data, static_cast<int> (size));
    fixture.checkAndReset();

    fixture.writePresetFile (data, size);
    fixture.manager->loadPreset (fixture.presetFile, nullptr);
    fixture.checkAndReset();

    return 0;
}
