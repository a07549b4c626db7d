#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class PresetBox;

// Keeps the presets of one processor: a folder of preset files, each holding the
// processor's whole state blob, the "Default" preset, and the two preset properties on
// the parameter state's root ("Current_Selected_Preset", "Preset_Has_Been_Modified").
class ProcessorPresetManager
{
public:
    // What the save or open dialog is asked for.
    struct FileRequest
    {
        enum class Purpose { save, open };

        Purpose purpose;
        juce::String title;
        juce::File initialFile;
        juce::String filePatterns;
    };

    // Answers a file request with the chosen file, or an empty juce::File when the user
    // cancelled. The plug-in uses showNativeFileDialog; tests answer without a display.
    using FileDialog = std::function<juce::File (const FileRequest&)>;

    ProcessorPresetManager (juce::AudioProcessor& processor,
                            juce::AudioProcessorValueTreeState* valueTreeState,
                            juce::File presetFolder,
                            juce::String presetExtension);
    ~ProcessorPresetManager();

    // Saves the current state into file, or into a file the user picks when file is
    // empty. The listener to exclude does not hear the preset properties change.
    void savePreset (juce::ValueTree::Listener* listenerToExclude, juce::File file);

    // Loads file, or a file the user picks when it does not exist, and re-binds box.
    void loadPreset (juce::File file, PresetBox* box);

    // Writes the "Default" preset when its file is missing.
    void createDefaultPreset();

    void setFileDialog (FileDialog dialog);
    static juce::File showNativeFileDialog (const FileRequest& request);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState* valueTreeState;
    const juce::Identifier presetModifiedId { "Preset_Has_Been_Modified" };
    const juce::Identifier currentPresetId { "Current_Selected_Preset" };
    juce::Array<juce::File> presetFiles; // filled by the preset box, in its item order
    juce::File presetFolder;
    juce::String presetExtension;

private:
    void setPresetProperty (juce::ValueTree::Listener* listenerToExclude, const juce::Identifier& property, const juce::var& value);

    FileDialog fileDialog { showNativeFileDialog };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorPresetManager)
};
