#include "presets/ProcessorPresetManager.h"

#include "presets/PresetBox.h"
#include "presets/StateBlob.h"

#include <optional>
#include <sys/stat.h>

namespace
{
// Replaces target's content with content only once the new content is complete on disk:
// it is written to a hidden file beside the preset, which then takes the preset's place.
// On any failure the old preset stays as it was.
bool replaceFileContent (const juce::File& target, const juce::MemoryBlock& content)
{
    if (target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();
    juce::TemporaryFile temporary (target, folder.getNonexistentChildFile ("." + target.getFileName(), ".tmp", false));

    {
        juce::FileOutputStream stream (temporary.getFile(), 16384);

        if (! stream.openedOk() || ! stream.write (content.getData(), content.getSize()))
            return false;

        stream.flush();

        if (stream.getStatus().failed())
            return false;
    }

    // A short write (a full disk, a file size limit) is not reported by the stream.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (content.getSize()))
        return false;

    return temporary.getFile().replaceFileIn (target);
}
} // namespace

ProcessorPresetManager::ProcessorPresetManager (juce::AudioProcessor& processorToUse,
                                                juce::AudioProcessorValueTreeState* stateToUse,
                                                juce::File folder,
                                                juce::String extension)
    : processor (processorToUse),
      valueTreeState (stateToUse),
      presetFolder (std::move (folder)),
      presetExtension (std::move (extension))
{
    if (! presetFolder.exists())
        presetFolder.createDirectory();

    valueTreeState->state.setProperty (currentPresetId, "Default", nullptr);
    valueTreeState->state.setProperty (presetModifiedId, false, nullptr);

    createDefaultPreset();
}

ProcessorPresetManager::~ProcessorPresetManager() = default;

void ProcessorPresetManager::createDefaultPreset()
{
    const auto file = presetFolder.getChildFile ("Default" + presetExtension);

    if (! file.existsAsFile())
        savePreset (nullptr, file);
}

void ProcessorPresetManager::setPresetProperty (juce::ValueTree::Listener* listenerToExclude,
                                                const juce::Identifier& property,
                                                const juce::var& value)
{
    auto& state = valueTreeState->state;

    if (listenerToExclude != nullptr)
        state.setPropertyExcludingListener (listenerToExclude, property, value, nullptr);
    else
        state.setProperty (property, value, nullptr);
}

void ProcessorPresetManager::savePreset (juce::ValueTree::Listener* listenerToExclude, juce::File file)
{
    if (file == juce::File())
    {
        file = fileDialog ({ FileRequest::Purpose::save,
                             "Choose output file location...",
                             presetFolder.getNonexistentChildFile ("New Preset", presetExtension, true),
                             "*" + presetExtension });

        if (file == juce::File())
            return;

        // Dialogs that do not add the extension themselves would store a file that the
        // preset box never lists.
        if (file.getFileExtension().isEmpty())
            file = file.withFileExtension (presetExtension);
    }

    // Kept so that a failed write does not leave the state naming a preset that was
    // never stored.
    auto& state = valueTreeState->state;
    const auto previousValue = [&state] (const juce::Identifier& property) -> std::optional<juce::var>
    {
        if (state.hasProperty (property))
            return state.getProperty (property);

        return std::nullopt;
    };
    const auto previousName = previousValue (currentPresetId);
    const auto previousModified = previousValue (presetModifiedId);

    setPresetProperty (listenerToExclude, currentPresetId, file.getFileNameWithoutExtension());
    setPresetProperty (listenerToExclude, presetModifiedId, false);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);

    if (replaceFileContent (file, blob))
        return;

    const auto restore = [&] (const juce::Identifier& property, const std::optional<juce::var>& value)
    {
        if (value.has_value())
            setPresetProperty (listenerToExclude, property, *value);
        else
            state.removeProperty (property, nullptr);
    };

    restore (currentPresetId, previousName);
    restore (presetModifiedId, previousModified);
}

void ProcessorPresetManager::loadPreset (juce::File file, PresetBox* boxToBind)
{
    // The open dialog is modal: the box may be gone when it returns.
    const juce::Component::SafePointer<PresetBox> box (boxToBind);

    if (! file.exists())
    {
        const auto chosen = fileDialog ({ FileRequest::Purpose::open, "Choose preset...", presetFolder, "*" + presetExtension });

        if (chosen != juce::File())
            file = chosen;
    }

    // Only regular files: opening a pipe or a device named like a preset would block.
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return;

    // A preset file is outside input: one too large to be a preset is not read whole,
    // and only bytes that read as this processor's state reach it.
    juce::MemoryBlock blob;
    stream.readIntoMemoryBlock (blob, maximumStateBlobSize + 1);

    const auto size = static_cast<int> (blob.getSize());

    if (readStateBlob (blob.getData(), size, *valueTreeState).isValid())
        processor.setStateInformation (blob.getData(), size);

    if (box != nullptr)
        box->bindToState();
}

void ProcessorPresetManager::setFileDialog (FileDialog dialog)
{
    fileDialog = dialog != nullptr ? std::move (dialog) : FileDialog { showNativeFileDialog };
}

juce::File ProcessorPresetManager::showNativeFileDialog (const FileRequest& request)
{
    juce::FileChooser chooser (request.title, request.initialFile, request.filePatterns, true, false, nullptr);

    const bool confirmed = request.purpose == FileRequest::Purpose::save
                               ? chooser.browseForFileToSave (true)
                               : chooser.browseForFileToOpen (nullptr);

    return confirmed ? chooser.getResult() : juce::File();
}
