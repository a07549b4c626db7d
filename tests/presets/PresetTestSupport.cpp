/*
 * Gives each preset test a manager with its own folder and processor, and replaces its file
 * dialogs with scripted answers. PresetSetup installs the ScriptedDialog once the manager exists,
 * and the free functions prepare files and pump messages.
 */
#include "PresetTestSupport.h"

#include "support/TestSupport.h"

namespace preset_testing
{
void ScriptedDialog::install (ProcessorPresetManager& manager)
{
    // The callback keeps this pointer, so the ScriptedDialog must not move or die while the
    // manager may still ask for a file.
    manager.setFileDialog ([this] (const ProcessorPresetManager::FileRequest& request)
    {
        requests.push_back (request);

        if (answers.empty())
            return juce::File();

        auto answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

PresetSetup::PresetSetup (const juce::String& folderName)
    : folder (freshFolder (folderName)),
      manager (std::make_unique<ProcessorPresetManager> (processor, &processor.valueTreeState, folder, ".rcp"))
{
    dialog.install (*manager);
}

PresetSetup::~PresetSetup() = default;

juce::String PresetSetup::currentName() const
{
    return processor.valueTreeState.state.getProperty ("Current_Selected_Preset").toString();
}

bool PresetSetup::modified() const
{
    return processor.valueTreeState.state.getProperty ("Preset_Has_Been_Modified");
}

juce::File freshFolder (const juce::String& name)
{
    return testing_support::testHome().getChildFile ("presets").getNonexistentChildFile (name, {}, false);
}

void writeFile (const juce::File& file, const juce::MemoryBlock& content)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    // JUCE's replaceWithData deletes the file when given zero bytes, so an empty file has to be
    // made with create.
    if (content.isEmpty())
        file.create();
    else
        file.replaceWithData (content.getData(), content.getSize());
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace preset_testing
