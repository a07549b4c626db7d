/*
 * Drives a ProcessorPresetManager through construction, saving and loading against real files, and
 * checks both what lands on disk and what happens to the live state. Most tests start from a
 * PresetSetup, queue dialog answers where a dialog is expected, call the manager and then compare
 * files, parameters and the two preset properties. Failure tests first give the state values that
 * differ from what a successful call would leave, so that a partial change cannot go unnoticed.
 */
#include "PresetTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <sys/resource.h>

using namespace preset_testing;

namespace
{
juce::ValueTree readPresetTree (const juce::File& file)
{
    const auto block = testing_support::readBlock (file);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

juce::MemoryBlock stateBlob (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    // The listing includes folders and is not limited to preset files, so a leftover temporary
    // file shows up in the comparisons.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // Directory order is not fixed; sorting lets the result be compared with a literal list.
    names.sort (false);
    return names;
}

// Files written by this process fail once they pass a few bytes (EFBIG), like a full disk.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, not one file, so an instance should live only around
    // the call that is meant to fail.
    explicit FileSizeLimit (rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. Once it is ignored, the oversized write returns an
        // error that the code under test can handle.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, so no write can meet the limit with
        // the signal active again.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

TEST (ProcessorPresetManager, FirstConstructionCreatesTheFolderAndTheDefaultPreset)
{
    PresetSetup setup ("first");

    EXPECT_TRUE (setup.folder.isDirectory());
    EXPECT_EQ (setup.currentName(), "Default");
    EXPECT_FALSE (setup.modified());

    const auto defaultFile = setup.folder.getChildFile ("Default.rcp");
    ASSERT_TRUE (defaultFile.existsAsFile());
    // The file must match the live state after construction byte for byte, so the name and the
    // cleared marker belong to both.
    EXPECT_EQ (testing_support::readBlock (defaultFile), stateBlob (setup.processor));

    const auto tree = readPresetTree (defaultFile);
    EXPECT_EQ (tree.getType().toString(), "VESMOR");
    EXPECT_EQ (tree.getProperty ("Current_Selected_Preset").toString(), "Default");
    EXPECT_FALSE (static_cast<bool> (tree.getProperty ("Preset_Has_Been_Modified")));
    EXPECT_EQ (static_cast<float> (tree.getChildWithProperty ("id", "RatioKnob").getProperty ("value")), 1.0f);
    EXPECT_EQ (fileNamesIn (setup.folder), juce::StringArray ("Default.rcp"));
}

TEST (ProcessorPresetManager, DefaultPresetIsRecreatedWhenMissingAndNeverOverwritten)
{
    const auto folder = freshFolder ("default");
    const auto defaultFile = folder.getChildFile ("Default.rcp");
    // The content is not a readable preset on purpose: the file's mere existence must be enough to
    // keep it from being replaced.
    writeFile (defaultFile, juce::MemoryBlock ("user's own default", 18));

    {
        // This processor and manager are gone before the second half, so the next manager knows
        // only what the folder holds.
        TestProcessor processor;
        ProcessorPresetManager manager (processor, &processor.valueTreeState, folder, ".rcp");
    }
    EXPECT_EQ (defaultFile.loadFileAsString(), "user's own default");

    defaultFile.deleteFile();
    TestProcessor processor;
    processor.setParameterValue ("driveKnob", 7.0f);
    ProcessorPresetManager manager (processor, &processor.valueTreeState, folder, ".rcp");
    ASSERT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (testing_support::readBlock (defaultFile), stateBlob (processor));
}

TEST (ProcessorPresetManager, SaveAsksWithTheNextFreeNewPresetName)
{
    PresetSetup setup ("dialog");
    // The second answer is an empty file, which cancels. The first save creates New Preset.rcp,
    // and that is why the second dialog must propose New Preset(2).rcp.
    setup.dialog.answers = { setup.folder.getChildFile ("New Preset.rcp"), {} };

    setup.manager->savePreset (nullptr, {});
    setup.manager->savePreset (nullptr, {});

    ASSERT_EQ (setup.dialog.requests.size(), 2u);
    const auto& first = setup.dialog.requests[0];
    EXPECT_EQ (first.purpose, ProcessorPresetManager::FileRequest::Purpose::save);
    EXPECT_EQ (first.title, "Choose output file location...");
    EXPECT_EQ (first.initialFile, setup.folder.getChildFile ("New Preset.rcp"));
    EXPECT_EQ (first.filePatterns, "*.rcp");
    EXPECT_EQ (setup.dialog.requests[1].initialFile, setup.folder.getChildFile ("New Preset(2).rcp"));
}

TEST (ProcessorPresetManager, SaveWritesTheStateCarryingItsOwnNameAndAClearedMarker)
{
    PresetSetup setup ("save");
    setup.processor.setParameterValue ("driveKnob", 4.0f);
    // The marker starts out set, so the check below shows that saving cleared it.
    setup.state().setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto file = setup.folder.getChildFile ("Punchy.rcp");
    setup.dialog.answers = { file };

    setup.manager->savePreset (nullptr, {});

    EXPECT_EQ (setup.currentName(), "Punchy");
    EXPECT_FALSE (setup.modified());
    // This equality needs the name and marker to be updated before the state is written; writing
    // first would store the old name in the file.
    EXPECT_EQ (testing_support::readBlock (file), stateBlob (setup.processor));
    EXPECT_EQ (readPresetTree (file).getProperty ("Current_Selected_Preset").toString(), "Punchy");
}

TEST (ProcessorPresetManager, SavingOverAPresetReplacesItAndLeavesNoTemporaryFile)
{
    PresetSetup setup ("overwrite");
    const auto file = setup.folder.getChildFile ("Mix.rcp");
    // The old file is 4096 zero bytes. If a shorter state were written over it in place, the old
    // tail would remain and the comparison would fail.
    writeFile (file, juce::MemoryBlock (4096, true));

    // Passing a file saves straight to it, so no dialog answer is queued.
    setup.manager->savePreset (nullptr, file);

    EXPECT_EQ (testing_support::readBlock (file), stateBlob (setup.processor));
    EXPECT_EQ (fileNamesIn (setup.folder), juce::StringArray ("Default.rcp", "Mix.rcp"));
}

TEST (ProcessorPresetManager, CancelledDialogsChangeNothing)
{
    PresetSetup setup ("cancel");
    setup.processor.setParameterValue ("driveKnob", 3.0f);
    setup.state().setProperty ("Preset_Has_Been_Modified", true, nullptr);
    // A ValueTree is a handle to shared data, so a plain copy would follow later changes;
    // createCopy takes a separate snapshot.
    const auto stateBefore = setup.state().createCopy();

    // With no answers queued the ScriptedDialog returns an empty file, so both calls are cancelled
    // after asking, which gives the two requests counted below.
    setup.manager->savePreset (nullptr, {});
    setup.manager->loadPreset ({}, nullptr);

    ASSERT_EQ (setup.dialog.requests.size(), 2u);
    EXPECT_TRUE (setup.state().isEquivalentTo (stateBefore));
    EXPECT_EQ (fileNamesIn (setup.folder), juce::StringArray ("Default.rcp"));
}

TEST (ProcessorPresetManager, FailedWriteKeepsTheOldPresetAndThePresetProperties)
{
    PresetSetup setup ("failed-write");
    const auto file = setup.folder.getChildFile ("Keep.rcp");
    // This save runs without the limit and supplies the old content that must survive.
    setup.manager->savePreset (nullptr, file);
    const auto oldContent = testing_support::readBlock (file);

    // Name, marker and drive now all differ from what Keep.rcp holds, so either a changed file or
    // a changed state can be told from the old one.
    setup.state().setProperty ("Current_Selected_Preset", "Other", nullptr);
    setup.state().setProperty ("Preset_Has_Been_Modified", true, nullptr);
    setup.processor.setParameterValue ("driveKnob", 9.0f);
    setup.dialog.answers = { file };

    {
        // Eight bytes are fewer than the state needs, so a file can still be created but the write
        // breaks off. The scope lifts the limit before the checks.
        const FileSizeLimit limit (8);
        setup.manager->savePreset (nullptr, {});
    }

    EXPECT_EQ (testing_support::readBlock (file), oldContent);
    EXPECT_EQ (setup.currentName(), "Other");
    EXPECT_TRUE (setup.modified());
    // The listing also shows that the broken-off write left no partial file behind.
    EXPECT_EQ (fileNamesIn (setup.folder), juce::StringArray ("Default.rcp", "Keep.rcp"));
}

TEST (ProcessorPresetManager, WriteThatCannotStartRestoresThePresetProperties)
{
    PresetSetup setup ("cannot-open");
    setup.state().setProperty ("Current_Selected_Preset", "Current", nullptr);
    setup.state().setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto folderPreset = setup.folder.getChildFile ("Folder.rcp");
    folderPreset.createDirectory();

    // The two targets fail for different reasons: the parent folder of the first does not exist,
    // and a directory already occupies the path of the second.
    for (const auto& target : { setup.folder.getChildFile ("missing/Lost.rcp"), folderPreset })
    {
        SCOPED_TRACE (target.getFullPathName());
        setup.manager->savePreset (nullptr, target);

        // existsAsFile is false for a directory too, so this one check fits both targets.
        EXPECT_FALSE (target.existsAsFile());
        EXPECT_EQ (setup.currentName(), "Current");
        EXPECT_TRUE (setup.modified());
    }

    // The failed save must not have removed the directory to make room for the file.
    EXPECT_TRUE (folderPreset.isDirectory());
}

TEST (ProcessorPresetManager, SaveHidesThePropertyChangesFromTheExcludedListenerOnly)
{
    struct Recorder : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { heard.add (property.toString()); }
        juce::StringArray heard;
    };

    PresetSetup setup ("exclude");
    Recorder excluded, other;
    // JUCE registers a listener on one particular ValueTree object, so it matters that state()
    // returns a reference; a listener added to a copy would go with that copy.
    setup.state().addListener (&excluded);
    setup.state().addListener (&other);

    setup.manager->savePreset (&excluded, setup.folder.getChildFile ("Quiet.rcp"));

    EXPECT_TRUE (excluded.heard.isEmpty());
    EXPECT_TRUE (other.heard.contains ("Current_Selected_Preset"));
    // The recorders were declared after setup and are destroyed before it, so they are removed
    // here to leave no dangling pointers in the tree.
    setup.state().removeListener (&excluded);
    setup.state().removeListener (&other);
}

TEST (ProcessorPresetManager, SavingOutsideThePresetFolderNamesTheState)
{
    PresetSetup setup ("outside");
    const auto elsewhere = freshFolder ("elsewhere").getChildFile ("Away.rcp");
    // freshFolder only picks a name, and a save into a missing folder fails, so the folder is made
    // first.
    elsewhere.getParentDirectory().createDirectory();

    setup.manager->savePreset (nullptr, elsewhere);

    EXPECT_TRUE (elsewhere.existsAsFile());
    EXPECT_EQ (setup.currentName(), "Away");
}

TEST (ProcessorPresetManager, LoadRestoresParametersAndTheNameStoredInTheFile)
{
    PresetSetup setup ("load");
    setup.processor.setParameterValue ("driveKnob", 6.0f);
    setup.processor.setParameterValue ("ultraButton", 1.0f);
    const auto saved = setup.folder.getChildFile ("Warm.rcp");
    setup.manager->savePreset (nullptr, saved);

    // The move makes the file name and the name stored inside differ. The load must report Warm,
    // from the content, and not Renamed.
    const auto renamed = setup.folder.getChildFile ("Renamed.rcp");
    ASSERT_TRUE (saved.moveFileTo (renamed));

    // Each value is moved away from the saved one, so the checks can pass only if the load really
    // restored it.
    setup.processor.setParameterValue ("driveKnob", 1.0f);
    setup.processor.setParameterValue ("ultraButton", 0.0f);
    setup.state().setProperty ("Current_Selected_Preset", "Something", nullptr);
    setup.state().setProperty ("Preset_Has_Been_Modified", true, nullptr);

    setup.manager->loadPreset (renamed, nullptr);

    EXPECT_EQ (setup.currentName(), "Warm");
    EXPECT_FALSE (setup.modified());
    EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 6.0f);
    EXPECT_EQ (setup.processor.parameterValue ("ultraButton"), 1.0f);
    EXPECT_TRUE (setup.dialog.requests.empty());
}

TEST (ProcessorPresetManager, LoadingAVanishedPathAsksStartingInThePresetFolder)
{
    PresetSetup setup ("vanished");
    setup.processor.setParameterValue ("driveKnob", 2.0f);
    const auto chosen = setup.folder.getChildFile ("Chosen.rcp");
    setup.manager->savePreset (nullptr, chosen);
    // The file holds a drive of 2 and the processor now has 8, so reading 2 afterwards proves that
    // the chosen file was loaded.
    setup.processor.setParameterValue ("driveKnob", 8.0f);
    setup.dialog.answers = { chosen };

    setup.manager->loadPreset (setup.folder.getChildFile ("Gone.rcp"), nullptr);

    ASSERT_EQ (setup.dialog.requests.size(), 1u);
    const auto& request = setup.dialog.requests[0];
    EXPECT_EQ (request.purpose, ProcessorPresetManager::FileRequest::Purpose::open);
    EXPECT_EQ (request.title, "Choose preset...");
    // The dialog opens at the folder and not at the path that no longer exists.
    EXPECT_EQ (request.initialFile, setup.folder);
    EXPECT_EQ (request.filePatterns, "*.rcp");
    EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 2.0f);
    EXPECT_EQ (setup.currentName(), "Chosen");
}

TEST (ProcessorPresetManager, FilesThatAreNotThisPluginsStateChangeNothing)
{
    PresetSetup setup ("not-a-blob");
    setup.processor.setParameterValue ("driveKnob", 5.0f);
    setup.state().setProperty ("Current_Selected_Preset", "Mine", nullptr);

    // This is a well-formed tree whose type is wrong, so being readable is not enough to be
    // accepted.
    juce::ValueTree otherPlugin ("OTHER");
    otherPlugin.setProperty ("Current_Selected_Preset", "Theirs", nullptr);
    juce::MemoryOutputStream otherBlob;
    otherPlugin.writeToStream (otherBlob);

    // The block has 2 << 20 = 2097152 zero bytes and starts with the type name and its terminator.
    // The zeros after it read as no properties and no children, so it would parse as an empty
    // state with trailing bytes, and its size is what rules it out.
    juce::MemoryBlock huge (static_cast<size_t> (2 << 20), true);
    huge.copyFrom ("VESMOR", 0, 7);

    const std::vector<std::pair<const char*, juce::MemoryBlock>> files {
        { "empty", {} },
        { "text", juce::MemoryBlock ("not a preset at all", 19) },
        { "other plug-in", otherBlob.getMemoryBlock() },
        { "larger than any preset", huge },
    };

    for (const auto& [name, content] : files)
    {
        SCOPED_TRACE (name);
        const auto file = setup.folder.getChildFile ("Odd.rcp");
        writeFile (file, content);
        // The snapshot is taken anew for each file, so a failure points at the content named in
        // the trace.
        const auto before = setup.state().createCopy();

        setup.manager->loadPreset (file, nullptr);

        EXPECT_TRUE (setup.state().isEquivalentTo (before));
        EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 5.0f);
    }

    const auto folderNamedLikeAPreset = setup.folder.getChildFile ("Bass.rcp");
    folderNamedLikeAPreset.createDirectory();
    // Unlike a vanished path, something exists here, so the manager gives up quietly without
    // opening a dialog.
    setup.manager->loadPreset (folderNamedLikeAPreset, nullptr);
    EXPECT_EQ (setup.currentName(), "Mine");
    EXPECT_TRUE (setup.dialog.requests.empty());

    // A pipe named like a preset would block a read for ever; it is not opened.
    const auto pipe = setup.folder.getChildFile ("Pipe.rcp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    setup.manager->loadPreset (pipe, nullptr);
    EXPECT_EQ (setup.currentName(), "Mine");
}

TEST (ProcessorPresetManager, SaveAnsweredWithoutAnExtensionGetsThePresetExtension)
{
    PresetSetup setup ("no-extension");
    setup.dialog.answers = { setup.folder.getChildFile ("Bright") };
    setup.manager->savePreset (nullptr, {});
    EXPECT_TRUE (setup.folder.getChildFile ("Bright.rcp").existsAsFile());
    // The name as answered must not exist either, so the extension is settled before anything is
    // written.
    EXPECT_FALSE (setup.folder.getChildFile ("Bright").exists());
    EXPECT_EQ (setup.currentName(), "Bright");
}
