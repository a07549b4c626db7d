#pragma once

#include "TestProcessor.h"
#include "presets/ProcessorPresetManager.h"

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
