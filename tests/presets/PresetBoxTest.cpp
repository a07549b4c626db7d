/*
 * Checks a preset box against preset files written to a folder: the order and ids of its menu, the
 * text it shows, and what picking, stepping, saving and deleting do to the processor's state. A
 * test lays out files, sets the stored name and marker, then builds the box, which takes them up
 * at that point; later changes to them show after a refresh. Name and marker live in the
 * processor's state tree, and a load puts a new tree in its place. A synchronous selection loads
 * at once, while stepping and saving finish in a queued notification, so those tests run the
 * message loop before their last checks.
 */
#include "PresetTestSupport.h"

#include "editor/PresetLookAndFeel.h"
#include "presets/PresetBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace preset_testing;

namespace
{
// A preset folder laid out by a test (the manager's own "Default" removed), its
// processor, manager and box.
struct BoxSetup : PresetSetup
{
    // Writes the listed presets with a drive of 0 and makes no box yet, so a test can still add
    // files or set the name and marker before makeBox().
    explicit BoxSetup (const juce::String& name, const juce::StringArray& files = {})
        : PresetSetup (name)
    {
        folder.getChildFile ("Default.rcp").deleteFile();

        for (const auto& path : files)
            writePreset (path);
    }

    // A real preset whose stored name is its file name and whose drive is given.
    juce::File writePreset (const juce::String& relativePath, float drive = 0.0f)
    {
        const auto file = folder.getChildFile (relativePath);
        // Paths such as "Sub/x.rcp" need their folder before the save.
        file.getParentDirectory().createDirectory();

        // The preset is saved from the live processor, so the state is copied first and put back
        // afterwards; the drive set for one file then does not leak into the next file or the
        // test.
        const auto state = processor.valueTreeState.state.createCopy();
        processor.setParameterValue ("driveKnob", drive);
        manager->savePreset (nullptr, file);
        // Both temporary blocks live until the call returns, so the data pointer stays valid while
        // the state is read.
        processor.setStateInformation (blob (state).getData(), static_cast<int> (blob (state).getSize()));
        return file;
    }

    // The binary form of a tree. It serves both as the state handed to the processor and as the
    // contents of a preset file written by hand.
    static juce::MemoryBlock blob (const juce::ValueTree& tree)
    {
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        return stream.getMemoryBlock();
    }

    // Call this after the files and the name are in place. The reference is valid until the box is
    // replaced or reset, which the tests that close the editor do in the middle of a call.
    PresetBox& makeBox()
    {
        box = std::make_unique<PresetBox> (*manager);
        return *box;
    }

    // Reads the list the manager already holds, without scanning the folder again, so it shows
    // whether the box had the list brought up to date.
    juce::StringArray fileList() const
    {
        juce::StringArray names;
        for (const auto& file : manager->presetFiles)
            names.add (file.getRelativePathFrom (folder));
        return names;
    }

    // Writes straight into the current state tree, as a loaded state would hold it. A box that
    // already exists shows the change after refresh().
    void setName (const juce::String& name, bool isModified)
    {
        state().setProperty ("Current_Selected_Preset", name, nullptr);
        state().setProperty ("Preset_Has_Been_Modified", isModified, nullptr);
    }

    // Being a member of the derived struct, the box is destroyed before the manager it refers to,
    // which belongs to the base.
    std::unique_ptr<PresetBox> box;
};

// The menu as text: "name=id" for items, "name[...]" for sub-menus, depth first.
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray parts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // Sub-menus are written without their own id, and a disabled one is marked, so an empty
        // folder that is still enabled reads "Empty[]".
        if (item.subMenu != nullptr)
            parts.add (item.text + "[" + describe (*item.subMenu) + "]" + (item.isEnabled ? "" : "(disabled)"));
        else
            parts.add (item.text + "=" + juce::String (item.itemID));
    }

    return parts.joinIntoString (" ");
}
} // namespace

// Ids count from 1 in menu order, going into sub-menus as they come: x inside Sub takes 1, then A
// takes 2 and b takes 3. The manager's file list has the same order, so id minus one is the index
// of the file.
TEST (PresetBox, MenuListsSubFoldersFirstThenSortedPresetsWithGaplessIds)
{
    BoxSetup setup ("listing", { "b.rcp", "A.rcp", "Sub/x.rcp" });
    // A file without the preset extension must neither appear nor use up an id, or the ids would
    // no longer match the file list.
    writeFile (setup.folder.getChildFile ("c.txt"), juce::MemoryBlock ("text", 4));
    auto& box = setup.makeBox();

    EXPECT_EQ (describe (*box.getRootMenu()), "Sub[x=1] A=2 b=3");
    EXPECT_EQ (setup.fileList(), juce::StringArray ("Sub/x.rcp", "A.rcp", "b.rcp"));
    EXPECT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getName(), juce::String());
}

// The whole path is compared, extension included: "A B.RCP" and "A.RCP" first differ at the second
// character, where the blank (32) precedes the dot (46). In upper case Z (90) precedes "_" (95);
// in lower case z (122) would follow it. The last case also shows that the extension is matched
// whatever its case.
TEST (PresetBox, PresetsSortByFullPathWithLettersInUpperCase)
{
    const std::vector<std::pair<juce::StringArray, juce::String>> cases {
        { { "a.rcp", "a b.rcp" }, "a b=1 a=2" },  // a blank sorts before the dot
        { { "c.rcp", "B.rcp" }, "B=1 c=2" },      // whatever the case
        { { "_x.rcp", "z.rcp" }, "z=1 _x=2" },    // upper-case letters sort before "_"
        { { "Loud.RCP", "soft.rcp" }, "Loud=1 soft=2" },
    };

    for (const auto& [files, expected] : cases)
    {
        BoxSetup setup ("sorting", files);
        EXPECT_EQ (describe (*setup.makeBox().getRootMenu()), expected) << files.joinIntoString (",");
    }
}

TEST (PresetBox, FolderNamesAndFoldersNamedLikePresets)
{
    BoxSetup setup ("folders", { "Old.presets/Kick.rcp" });
    // A directory with the preset extension is listed as an item, not as a sub-menu, so it can be
    // picked although it holds no preset.
    setup.folder.getChildFile ("Bass.rcp").createDirectory();
    setup.folder.getChildFile ("Empty").createDirectory();
    auto& box = setup.makeBox();

    const auto menu = describe (*box.getRootMenu());
    EXPECT_TRUE (menu.contains ("Old[Kick=")) << menu;
    EXPECT_TRUE (menu.contains ("Empty[]")) << menu;
    EXPECT_TRUE (menu.contains ("Bass=")) << menu;
    EXPECT_EQ (box.getNumItems(), 2);

    setup.processor.setParameterValue ("driveKnob", 5.0f);
    // Copied after the edit, so the comparison below sees just what picking the item does; a load
    // would replace the drive or the name.
    const auto before = setup.state().createCopy();
    // Setting a text that equals an item's text selects that item, and the synchronous
    // notification runs the box's handling before the call returns.
    box.setText ("Bass", juce::sendNotificationSync);

    EXPECT_TRUE (setup.state().isEquivalentTo (before));
    EXPECT_TRUE (setup.dialog.requests.empty());
}

TEST (PresetBox, EmptyFolder)
{
    BoxSetup setup ("empty");
    setup.setName ({}, false);
    auto& box = setup.makeBox();

    EXPECT_EQ (box.getNumItems(), 0);
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_EQ (box.getTextWhenNothingSelected(), "No Preset Selected");
    EXPECT_EQ (box.getTextWhenNoChoicesAvailable(), "No Presets In Directory");

    // With no items there is nothing to wrap to: both steps must leave the index at -1 and must
    // not lead to a file dialog, even after queued messages have run.
    box.selectNextPreset();
    box.selectPreviousPreset();
    runMessageLoop();
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    EXPECT_TRUE (setup.dialog.requests.empty());
}

TEST (PresetBox, ShownTextFollowsTheNameAndTheMarkerAtEachRefresh)
{
    struct Case
    {
        const char* name;
        bool modified;
        const char* text;
        int selected;
    };

    // Menu order is A/Twin (0), B (1), Twin (2). With the marker the text "B*" equals no item, so
    // nothing is selected; a modified name that is not in the list leaves the marker alone.
    const Case cases[] {
        { "B", false, "B", 1 },
        { "B", true, "B*", -1 },
        { "Elsewhere", false, "Elsewhere", -1 },
        { "Elsewhere", true, "*", -1 },
        { "", false, "", -1 },
        { "Twin", false, "Twin", 0 }, // the first of two in menu order
    };

    for (const auto& c : cases)
    {
        BoxSetup setup ("text", { "A/Twin.rcp", "B.rcp", "Twin.rcp" });
        setup.setName (c.name, c.modified);
        auto& box = setup.makeBox();

        EXPECT_EQ (box.getText(), c.text) << c.name << c.modified;
        EXPECT_EQ (box.getSelectedItemIndex(), c.selected) << c.name << c.modified;
    }
}

TEST (PresetBox, ParameterChangeMarksModifiedButTheTextWaitsForARefresh)
{
    BoxSetup setup ("marker", { "Lead.rcp" });
    setup.setName ("Lead", false);
    auto& box = setup.makeBox();

    // The marker is set during this call, before any message loop runs, while the box keeps its
    // old text.
    setup.processor.setParameterValue ("driveKnob", 3.0f);

    EXPECT_TRUE (setup.modified());
    EXPECT_EQ (box.getText(), "Lead");

    setup.processor.setParameterValue ("driveKnob", 0.0f);
    EXPECT_TRUE (setup.modified()) << "changing back does not clear the marker";

    box.refresh();
    EXPECT_EQ (box.getText(), "Lead*");
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
}

TEST (PresetBox, ParameterChangesReachTheListenerFromTheHostsTimerToo)
{
    BoxSetup setup ("timer", { "Lead.rcp" });
    setup.makeBox();

    // Automation: the parameter state copies the value into its tree on its own timer.
    auto* drive = setup.processor.valueTreeState.getParameter ("driveKnob");
    // Unlike setParameterValue() in the other tests, this reaches the state tree later, so the
    // marker cannot be expected straight away.
    drive->setValueNotifyingHost (0.7f);

    // Waits up to forty turns of the message loop and stops as soon as the marker appears, so a
    // slow machine gets time and a fast one loses none.
    for (int i = 0; i < 40 && ! setup.modified(); ++i)
        runMessageLoop (25);

    EXPECT_TRUE (setup.modified());
}

TEST (PresetBox, PickingAnItemLoadsItAndListensToTheNewState)
{
    BoxSetup setup ("pick", { "One.rcp" });
    setup.writePreset ("Two.rcp", 6.0f);
    setup.setName ("One", false);
    auto& box = setup.makeBox();

    // One is index 0 and Two is index 1. The synchronous notification completes the load before
    // the checks below.
    box.setSelectedItemIndex (1, juce::sendNotificationSync);

    EXPECT_EQ (setup.currentName(), "Two");
    EXPECT_FALSE (setup.modified()) << "the load's own changes are not edits";
    EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 6.0f);

    // The box follows the tree the load put in place.
    setup.processor.setParameterValue ("driveKnob", 2.0f);
    EXPECT_TRUE (setup.modified());
    box.refresh();
    EXPECT_EQ (box.getText(), "Two*");
}

TEST (PresetBox, ChangesMadeByALoadAreNotEdits)
{
    // A preset that lacks a parameter and holds a value between the steps of another:
    // during the load the parameter state adds the missing child and writes the snapped
    // value back into the tree.
    BoxSetup setup ("partial-load", { "Full.rcp" });
    // Two of the parameters are given and a third is left out, so the three children counted at
    // the end show that the load added the missing one. The ratio of 2.75 must come back as the
    // step 3.0.
    juce::ValueTree partial ("VESMOR");
    partial.setProperty ("Current_Selected_Preset", "Partial", nullptr).setProperty ("Preset_Has_Been_Modified", false, nullptr);
    partial.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "driveKnob", nullptr).setProperty ("value", 2.0, nullptr), nullptr);
    partial.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "RatioKnob", nullptr).setProperty ("value", 2.75, nullptr), nullptr);
    writeFile (setup.folder.getChildFile ("Partial.rcp"), BoxSetup::blob (partial));
    setup.setName ("Full", false);
    auto& box = setup.makeBox();

    // "Full" sorts before "Partial", so index 1 is the handmade preset.
    box.setSelectedItemIndex (1, juce::sendNotificationSync);

    EXPECT_EQ (setup.currentName(), "Partial");
    EXPECT_EQ (static_cast<float> (setup.state().getChildWithProperty ("id", "RatioKnob").getProperty ("value")), 3.0f);
    EXPECT_EQ (setup.state().getNumChildren(), 3);
    // Both corrections write to the tree as an edit would; if the box listened during the load,
    // the fresh preset would show as modified.
    EXPECT_FALSE (setup.modified());
}

TEST (PresetBox, PickingTheSelectedItemReloadsOnlyWhileTheMarkerIsShown)
{
    BoxSetup setup ("repick", { "Only.rcp" });
    setup.setName ("Only", false);
    auto& box = setup.makeBox();
    // A second handle to the same tree, not a copy. Comparing handles tells whether they share one
    // tree, so a reload is noticed even if it brings back equal contents.
    const auto treeBefore = setup.state();

    box.setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_TRUE (setup.state() == treeBefore) << "nothing was loaded";

    setup.processor.setParameterValue ("driveKnob", 4.0f);
    // The refresh turns the text into "Only*" and drops the selection. Picking index 0 is then a
    // real change, which the combo box reports, and the preset is loaded again; without the
    // refresh the item would still be selected.
    box.refresh();
    box.setSelectedItemIndex (0, juce::sendNotificationSync);

    EXPECT_FALSE (setup.modified());
    EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 0.0f);
    EXPECT_EQ (box.getText(), "Only");
}

TEST (PresetBox, NextAndPreviousWrapAndLoadOnTheAsynchronousNotification)
{
    struct Step
    {
        const char* shown;
        bool next;
        int expected;
    };

    const Step steps[] {
        { "C", true, 0 },  // last → first
        { "A", false, 2 }, // first → last
        { "A", true, 1 },
        { "*", true, 0 },  // nothing selected: next takes the first
        { "*", false, 2 }, // previous takes the last
    };

    for (const auto& step : steps)
    {
        BoxSetup setup ("step", { "A.rcp", "B.rcp", "C.rcp" });
        const bool marker = juce::String (step.shown) == "*";
        // The step "*" stands for preset A with the marker set, which leaves no item selected; the
        // other steps start with their preset selected and unmodified.
        setup.setName (marker ? "A" : step.shown, marker);
        auto& box = setup.makeBox();

        // The index moves at once, but the load waits for the message loop. From C (index 2) next
        // wraps to 0; with nothing selected (-1) previous goes to 2.
        step.next ? box.selectNextPreset() : box.selectPreviousPreset();
        EXPECT_EQ (box.getSelectedItemIndex(), step.expected);
        EXPECT_EQ (setup.currentName(), marker ? "A" : step.shown) << "loaded before the notification";

        runMessageLoop();
        EXPECT_EQ (setup.currentName(), box.getItemText (step.expected)) << step.shown << step.next;
    }
}

TEST (PresetBox, NextAndPreviousWithOneItemLoadNothing)
{
    BoxSetup setup ("single", { "Solo.rcp" });
    setup.setName ("Solo", false);
    auto& box = setup.makeBox();
    const auto treeBefore = setup.state();

    // Wrapping within one item lands on the same index, so no change is reported and the state
    // tree must remain the very same one.
    box.selectNextPreset();
    box.selectPreviousPreset();
    runMessageLoop();

    EXPECT_EQ (box.getSelectedItemIndex(), 0);
    EXPECT_TRUE (setup.state() == treeBefore);
}

TEST (PresetBox, DeleteRemovesTheSelectedPresetAndClearsTheName)
{
    BoxSetup setup ("delete", { "Keep.rcp", "Drop.rcp" });
    setup.setName ("Drop", false);
    auto& box = setup.makeBox();

    // Drop is index 0 and Keep index 1. After the delete the menu is built again and Keep moves up
    // to id 1; clearing the name keeps the box from selecting the preset that took the old place.
    box.deleteSelectedPreset();
    runMessageLoop();

    EXPECT_FALSE (setup.folder.getChildFile ("Drop.rcp").exists());
    EXPECT_EQ (setup.currentName(), "");
    EXPECT_FALSE (setup.modified());
    EXPECT_EQ (box.getSelectedItemIndex(), -1);
    EXPECT_EQ (describe (*box.getRootMenu()), "Keep=1");
    EXPECT_EQ (setup.fileList(), juce::StringArray ("Keep.rcp"));
}

TEST (PresetBox, DeleteDoesNothingWithoutASelectedFile)
{
    BoxSetup setup ("no-delete", { "Keep.rcp", "Gone.rcp" });

    // Goes through setup.box, as the box is made after this lambda. The state must stay equal,
    // stored name included, and Keep.rcp must still be on disk.
    const auto check = [&setup] (const char* why)
    {
        const auto stateBefore = setup.state().createCopy();
        setup.box->deleteSelectedPreset();
        EXPECT_TRUE (setup.state().isEquivalentTo (stateBefore)) << why;
        EXPECT_TRUE (setup.folder.getChildFile ("Keep.rcp").existsAsFile()) << why;
    };

    setup.setName ("Keep", true);
    setup.makeBox();
    check ("marker shown, nothing selected");

    setup.setName ("Gone", false);
    // The refresh selects Gone while its file still exists. The file is removed afterwards, so the
    // box holds a selection whose file is missing.
    setup.box->refresh();
    setup.folder.getChildFile ("Gone.rcp").deleteFile();
    check ("selected file has gone");
}

TEST (PresetBox, SaveWritesRefreshesAndReloadsTheNewPresetAsynchronously)
{
    BoxSetup setup ("box-save", { "Old.rcp" });
    setup.setName ("Old", false);
    auto& box = setup.makeBox();
    setup.processor.setParameterValue ("driveKnob", 7.0f);
    ASSERT_TRUE (setup.modified());

    const auto newFile = setup.folder.getChildFile ("New.rcp");
    // The answer the file dialog will give when the save asks for a target.
    setup.dialog.answers = { newFile };
    box.saveCurrentPreset();

    EXPECT_TRUE (newFile.existsAsFile());
    EXPECT_EQ (box.getText(), "New");
    EXPECT_EQ (setup.fileList(), juce::StringArray ("New.rcp", "Old.rcp"));

    // Two views of the state: the copy shows whether the contents change, the handle whether the
    // tree itself is replaced. The queued reload must replace the tree and leave its contents
    // equal.
    const auto stateBefore = setup.state().createCopy();
    const auto treeBefore = setup.state();
    runMessageLoop();

    EXPECT_FALSE (setup.state() == treeBefore) << "the clearing notification reloads the selected item";
    EXPECT_TRUE (setup.state().isEquivalentTo (stateBefore));
    EXPECT_FALSE (setup.modified());
    EXPECT_EQ (setup.processor.parameterValue ("driveKnob"), 7.0f);
}

TEST (PresetBox, CancelledSaveLeavesEverything)
{
    BoxSetup setup ("box-cancel", { "Old.rcp" });
    setup.setName ("Old", true);
    auto& box = setup.makeBox();
    const auto stateBefore = setup.state().createCopy();

    // No answer was set for the dialog, which counts as a cancel: one request is recorded, and
    // neither the state nor the file list changes.
    box.saveCurrentPreset();
    runMessageLoop();

    EXPECT_EQ (setup.dialog.requests.size(), 1u);
    EXPECT_TRUE (setup.state().isEquivalentTo (stateBefore));
    EXPECT_EQ (setup.fileList(), juce::StringArray ("Old.rcp"));
}

TEST (PresetBox, PickingAVanishedPresetAsksForAFile)
{
    BoxSetup setup ("box-vanished", { "Here.rcp", "Lost.rcp" });
    setup.setName ("Here", false);
    auto& box = setup.makeBox();
    // The box is not refreshed, so Lost keeps its place at index 1 and can still be picked.
    setup.folder.getChildFile ("Lost.rcp").deleteFile();

    box.setSelectedItemIndex (1, juce::sendNotificationSync);

    ASSERT_EQ (setup.dialog.requests.size(), 1u);
    EXPECT_EQ (setup.dialog.requests[0].title, "Choose preset...");
    EXPECT_EQ (setup.currentName(), "Here");
}

namespace
{
// Records the rows that an opened menu draws with the box's look.
struct RecordingLook : PresetLookAndFeel
{
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override
    {
        // Keyed by the row's text, so a repaint overwrites its earlier entry and the number of
        // rows does not depend on how often the menu is drawn.
        rows.set (text, juce::String (isActive ? "active" : "inactive") + (isTicked ? " ticked" : "") + (hasSubMenu ? " sub-menu" : ""));
        PresetLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                              text, shortcutKeyText, icon, textColour);
    }

    juce::StringPairArray rows;
};

// Opens the menu on screen, waits until at least one row has been drawn, and closes it again. The
// rows are returned as a copy.
juce::StringPairArray openAndDraw (PresetBox& box, RecordingLook& look)
{
    box.setLookAndFeel (&look);
    box.setBounds (0, 0, 300, 40);
    box.showPopup();

    // The menu paints from the message loop, not inside showPopup(); the limit of forty turns
    // keeps a missing display from hanging the test.
    for (int i = 0; i < 40 && look.rows.size() == 0; ++i)
        runMessageLoop (25);

    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal is completed by queued messages, so they run before the look is taken away.
    runMessageLoop();
    // The callers declare the look after the setup, so it is destroyed while the box still exists;
    // the box must let go of it here.
    box.setLookAndFeel (nullptr);
    return look.rows;
}
} // namespace

// Needs a display (the test suite runs under Xvfb).
TEST (PresetBox, OpenedMenuDrawsTheListWithTheBoxLook)
{
    {
        BoxSetup setup ("open-empty");
        RecordingLook look;
        const auto rows = openAndDraw (setup.makeBox(), look);

        // An empty folder gives one disabled row that carries the "no choices" text.
        EXPECT_EQ (rows.size(), 1);
        EXPECT_EQ (rows["No Presets In Directory"], "inactive");
    }
    {
        BoxSetup setup ("open-listed", { "Sub/x.rcp", "A.rcp" });
        setup.setName ("A", false);
        RecordingLook look;
        const auto rows = openAndDraw (setup.makeBox(), look);

        EXPECT_EQ (rows["Sub"], "active sub-menu");
        EXPECT_EQ (rows["A"], "active ticked");
        EXPECT_FALSE (rows.containsKey ("x")) << "sub-menus stay closed";
    }
}

TEST (PresetBox, FolderLinkedIntoItselfIsListedOnce)
{
    BoxSetup setup ("box-loop", { "A.rcp", "Sub/B.rcp" });
    // Two links back to the top: without a guard the walk would never end.
    ASSERT_EQ (::symlink (setup.folder.getFullPathName().toRawUTF8(), setup.folder.getChildFile ("Loop").getFullPathName().toRawUTF8()), 0);
    // This link sits one level down, so checking the top folder's direct children alone would not
    // stop the walk. The assertion matters: if a link could not be made, the test would pass
    // without a loop.
    ASSERT_EQ (::symlink (setup.folder.getFullPathName().toRawUTF8(), setup.folder.getChildFile ("Sub/Back").getFullPathName().toRawUTF8()), 0);

    auto& box = setup.makeBox();
    EXPECT_EQ (setup.fileList(), juce::StringArray ("Sub/B.rcp", "A.rcp"));
    EXPECT_EQ (box.getNumItems(), 2);
}

TEST (PresetBox, FollowsTheStateAHostRestores)
{
    BoxSetup setup ("box-restore", { "A.rcp" });
    setup.setName ("A", false);
    auto& box = setup.makeBox();

    // The host restores its project: a new state tree, named and modified.
    auto restored = setup.state().createCopy();
    restored.setProperty ("Current_Selected_Preset", "Project", nullptr);
    restored.setProperty ("Preset_Has_Been_Modified", true, nullptr);
    const auto bytes = BoxSetup::blob (restored);
    setup.processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));

    box.refresh();
    EXPECT_EQ (box.getText(), "*") << "the restored name matches no item, and it is modified";

    // A delete writes into the restored tree, not into the one it replaced.
    box.setSelectedItemIndex (0, juce::dontSendNotification);
    box.deleteSelectedPreset();
    EXPECT_EQ (setup.currentName(), "");
    EXPECT_FALSE (setup.modified());
}

TEST (PresetBox, ClosingTheEditorDuringTheSaveDialogIsSafe)
{
    BoxSetup setup ("box-close-during-save", { "A.rcp" });
    auto& box = setup.makeBox();
    juce::ignoreUnused (box);

    // The host closes the editor, and the box with it, while the modal dialog runs.
    setup.manager->setFileDialog ([&setup] (const ProcessorPresetManager::FileRequest&)
    {
        // Destroys the box while its own saveCurrentPreset() is still on the call stack. What
        // follows the dialog must not touch the box; the manager outlives it and still writes the
        // file.
        setup.box.reset();
        return setup.folder.getChildFile ("New.rcp");
    });
    setup.box->saveCurrentPreset();
    EXPECT_TRUE (setup.folder.getChildFile ("New.rcp").existsAsFile());
    EXPECT_EQ (setup.box, nullptr);
}

TEST (PresetBox, ClosingTheEditorDuringTheOpenDialogIsSafe)
{
    BoxSetup setup ("box-close-during-open", { "Here.rcp", "Lost.rcp" });
    setup.makeBox();
    setup.folder.getChildFile ("Lost.rcp").deleteFile();
    const auto here = setup.folder.getChildFile ("Here.rcp");

    setup.manager->setFileDialog ([&setup, here] (const ProcessorPresetManager::FileRequest&)
    {
        setup.box.reset();
        return here;
    });
    // Index 1 is the deleted Lost.rcp, so the dialog opens inside the selection's notification and
    // the box is gone when it returns. The load of Here.rcp has to finish without it.
    setup.box->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (setup.box, nullptr);
    EXPECT_EQ (setup.currentName(), "Here") << "the chosen preset still loads";
}
