#include "presets/PresetBox.h"

#include <climits>
#include <cstdlib>

namespace
{
// Full paths compared character by character with both characters in upper case, on
// every platform (so "B" sorts before "c", and "_" after every letter).
struct PresetFileOrder
{
    static int compareElements (const juce::File& first, const juce::File& second)
    {
        return first.getFullPathName().compareIgnoreCase (second.getFullPathName());
    }
};

// The folder's path with every link resolved, or its plain path when that fails.
std::string realPath (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toStdString();
    char resolved[PATH_MAX];
    return ::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : path;
}
} // namespace

PresetBox::PresetBox (ProcessorPresetManager& managerToUse)
    : juce::ComboBox (juce::String()),
      manager (managerToUse),
      presetFolder (managerToUse.presetFolder),
      presetExtension (managerToUse.presetExtension)
{
    setTextWhenNothingSelected ("No Preset Selected");
    setTextWhenNoChoicesAvailable ("No Presets In Directory");

    onChange = [this] { loadSelectedPreset(); };

    bindToState();
    manager.valueTreeState->state.addListener (this);
    refresh();
}

PresetBox::~PresetBox()
{
    manager.valueTreeState->state.removeListener (this);
}

void PresetBox::loadSelectedPreset()
{
    const auto index = getSelectedItemIndex();

    if (index == -1)
        return;

    // The open dialog of a vanished file runs a modal loop, during which the host may
    // close the editor and this box with it.
    const SafePointer<PresetBox> self (this);
    const bool wasLoading = std::exchange (loadingPreset, true);
    manager.loadPreset (manager.presetFiles[index], this);

    if (self != nullptr)
        loadingPreset = wasLoading;
}

void PresetBox::bindToState()
{
    auto& state = manager.valueTreeState->state;
    currentPresetValue.referTo (state.getPropertyAsValue (manager.currentPresetId, nullptr, true));
    presetModifiedValue.referTo (state.getPropertyAsValue (manager.presetModifiedId, nullptr, true));
}

void PresetBox::valueTreeRedirected (juce::ValueTree&)
{
    bindToState();
}

void PresetBox::refresh()
{
    manager.presetFiles.clear();
    clear (juce::sendNotificationAsync);
    listedFolders.clear();
    addPresetsFromFolder (*getRootMenu(), presetFolder);
    nextItemId = 1;

    setText (currentPresetValue.toString(), juce::dontSendNotification);

    // The marker is shown only here, so the text changes at the next refresh.
    if (static_cast<bool> (presetModifiedValue.getValue()))
        setText (getItemText (getSelectedItemIndex()) + "*", juce::dontSendNotification);
}

void PresetBox::addPresetsFromFolder (juce::PopupMenu& menu, const juce::File& folder)
{
    if (! listedFolders.insert (realPath (folder)).second)
        return;

    juce::Array<juce::File> presets;
    PresetFileOrder order;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();

        if (file.hasFileExtension (presetExtension))
        {
            presets.addSorted (order, file);
        }
        else if (entry.isDirectory())
        {
            // Filled first, so that item ids and the manager's list run on through it.
            juce::PopupMenu subMenu;
            addPresetsFromFolder (subMenu, file);
            menu.addSubMenu (file.getFileNameWithoutExtension(), subMenu, true);
        }
    }

    for (const auto& preset : presets)
    {
        menu.addItem (nextItemId++, preset.getFileNameWithoutExtension(), true, false);
        manager.presetFiles.add (preset);
    }
}

void PresetBox::saveCurrentPreset()
{
    // The save dialog is modal: the editor and this box may be gone when it returns.
    const SafePointer<PresetBox> self (this);
    manager.savePreset (this, juce::File());

    if (self != nullptr)
        refresh();
}

void PresetBox::deleteSelectedPreset()
{
    const auto index = getSelectedItemIndex();
    const auto file = manager.presetFiles[index];

    if (! file.existsAsFile())
        return;

    file.deleteFile();

    presetModifiedValue = false;
    currentPresetValue = juce::String();

    refresh();
    setSelectedItemIndex (-1, juce::sendNotificationSync);
}

void PresetBox::selectNextPreset()
{
    const auto numItems = getNumItems();
    const auto next = numItems > 0 ? (getSelectedItemIndex() + 1) % numItems : -1;
    setSelectedItemIndex (next, juce::sendNotificationAsync);
}

void PresetBox::selectPreviousPreset()
{
    auto index = getSelectedItemIndex();

    if (index <= 0)
        index = getNumItems();

    setSelectedItemIndex (index - 1, juce::sendNotificationAsync);
}

void PresetBox::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (loadingPreset || property == manager.currentPresetId || property == manager.presetModifiedId)
        return;

    auto modified = manager.valueTreeState->state.getPropertyAsValue (manager.presetModifiedId, nullptr, true);

    if (! static_cast<bool> (modified.getValue()))
        modified = true;
}
