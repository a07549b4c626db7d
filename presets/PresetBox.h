#pragma once

#include "presets/ProcessorPresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>

// The preset bar's drop-down list: its menu mirrors the manager's preset folder, one item
// per preset file and one sub-menu per sub-folder; picking an item loads that preset. It
// also marks the current preset modified when anything else in the state changes.
class PresetBox : public juce::ComboBox,
                  public juce::ValueTree::Listener
{
public:
    explicit PresetBox (ProcessorPresetManager& manager);
    ~PresetBox() override;

    // Rebuilds the menu and the manager's file list from the folder and sets the text.
    void refresh();

    // Points the two preset values at the current state tree (it is a new tree after a
    // preset load).
    void bindToState();

    void saveCurrentPreset();
    void deleteSelectedPreset();
    void selectNextPreset();
    void selectPreviousPreset();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    // A host restoring its project replaces the state tree the two values refer to.
    void valueTreeRedirected (juce::ValueTree& tree) override;

private:
    void addPresetsFromFolder (juce::PopupMenu& menu, const juce::File& folder);
    void loadSelectedPreset();

    ProcessorPresetManager& manager;
    bool loadingPreset = false;
    int nextItemId = 1;
    juce::File presetFolder;
    juce::String presetExtension;
    juce::Value presetModifiedValue;
    juce::Value currentPresetValue;

    // The real paths of the folders listed by the current refresh: a folder linked into
    // itself is listed once, as an empty sub-menu, rather than without end.
    std::set<std::string> listedFolders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBox)
};
