#pragma once

#include "presets/ProcessorPresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <memory>
#include <ostream>
#include <vector>

namespace juce
{
// Readable values in test failure messages.
inline void PrintTo (const File& file, std::ostream* out) { *out << file.getFullPathName(); }
inline void PrintTo (const String& text, std::ostream* out) { *out << '"' << text << '"'; }
} // namespace juce

namespace preset_testing
{
// A small processor whose state blob is its parameter state tree ("VESMOR"), restored
// through the same guard as the plug-in's.
class TestProcessor final : public juce::AudioProcessor
{
public:
    TestProcessor();

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    const juce::String getName() const override { return "TestProcessor"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Sets a parameter the way the editor or the host does (value in its own range) and
    // brings the state tree up to date.
    void setParameter (const juce::String& id, float value);
    float parameter (const juce::String& id) const;

    juce::AudioProcessorValueTreeState valueTreeState;
};

// Answers the manager's file dialogs from a queue (an empty file cancels) and records
// every request.
struct ScriptedDialog
{
    void install (ProcessorPresetManager& manager);

    std::deque<juce::File> answers;
    std::vector<ProcessorPresetManager::FileRequest> requests;
};

// A fresh preset folder, a processor and its manager, as the plug-in makes them.
struct PresetSetup
{
    explicit PresetSetup (const juce::String& folderName);
    ~PresetSetup();

    juce::String currentName() const;
    bool modified() const;
    juce::ValueTree& state() { return processor.valueTreeState.state; }

    juce::File folder;
    TestProcessor processor;
    std::unique_ptr<ProcessorPresetManager> manager;
    ScriptedDialog dialog;
};

// A unique folder below the private test home; it does not exist yet.
juce::File freshFolder (const juce::String& name);

// Writes bytes to a file (an empty one too), creating its folder.
void writeFile (const juce::File& file, const juce::MemoryBlock& content);

// Runs the message loop long enough for pending asynchronous updates.
void runMessageLoop (int milliseconds = 50);
} // namespace preset_testing
