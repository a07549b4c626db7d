/*
 * Holds the network catalogue to fixed expectations: its names and their order, the setting behind
 * each name, the order of training and the names of the work files. Entries are looked up by name
 * with findNetwork. Tests that try out another recipe change a copy, so the shared catalogue stays
 * as it is for the others.
 */
#include "tools/network-bank/NetworkCatalogue.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <set>

using namespace networkbank;

TEST (NetworkCatalogue, NamesTheNetworksOfTheResourceTableInItsOrder)
{
    // The resource list names every network file in table order; the catalogue must match it.
    const auto listing = juce::File (VESMOR_SOURCE_DIR "/resources/CMakeLists.txt").loadFileAsString();
    // Built from the lines that end in .json once trimmed and unquoted; the rest of the CMake file
    // is skipped. Dropping five characters turns R2A4_96N.json into R2A4_96N.
    juce::StringArray expected;
    for (const auto& line : juce::StringArray::fromLines (listing))
    {
        const auto name = line.trim().unquoted();
        if (name.endsWith (".json"))
            expected.add (name.dropLastCharacters (5));
    }

    // Both sizes are asserted first, so the loop below can't index past the end of the catalogue.
    ASSERT_EQ (expected.size(), 136);
    ASSERT_EQ (catalogue().size(), 136u);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (catalogue()[size_t (i)].name, expected[i].toStdString()) << "position " << i;
}

TEST (NetworkCatalogue, BankNetworksCarryTheirSetting)
{
    // Counted so that the test can't pass by skipping entries: without the total, a catalogue with
    // no bank networks would satisfy the loop.
    int bank = 0;
    for (const auto& spec : catalogue())
    {
        if (! spec.bank)
            continue;
        ++bank;
        // The name is rebuilt from the entry's own steps and family, so a name and its setting
        // can't drift apart.
        EXPECT_EQ (spec.name, bankName (spec.ratioStep, spec.decayStep, spec.family));
        EXPECT_EQ (spec.attack, attackSeconds);
        EXPECT_TRUE (spec.colour);
        EXPECT_TRUE (spec.parent.empty()) << spec.name << " is trained from scratch";
    }
    EXPECT_EQ (bank, 75);

    const auto* slowest = findNetwork ("R5A6_96N");
    ASSERT_NE (slowest, nullptr);
    EXPECT_EQ (slowest->reference().ratio, 20.0);
    EXPECT_EQ (slowest->reference().releaseSeconds, 1.2);
    EXPECT_EQ (slowest->sampleRate(), 96000.0);
}

TEST (NetworkCatalogue, VariantsFollowTheirLetters)
{
    // Steps count from 0 while the names count from 1: R1 is ratioStep 0 and R5 is ratioStep 4.
    // These names carry no decay number, and decayStep 2 is expected for each of them.
    struct Case { const char* name; double attack; bool colour; int ratioStep; int family; };
    const Case cases[] = {
        { "F_R1_C_96", fastAttackSeconds, false, 0, 96 },
        { "S_R5_L_44", slowAttackSeconds, true, 4, 44 },
        { "F_R3_L_48", fastAttackSeconds, true, 2, 48 },
    };
    for (const auto& c : cases)
    {
        const auto* spec = findNetwork (c.name);
        ASSERT_NE (spec, nullptr) << c.name;
        EXPECT_FALSE (spec->bank);
        EXPECT_EQ (spec->attack, c.attack) << c.name;
        EXPECT_EQ (spec->colour, c.colour) << c.name;
        EXPECT_EQ (spec->ratioStep, c.ratioStep) << c.name;
        EXPECT_EQ (spec->decayStep, 2) << c.name;
        EXPECT_EQ (spec->family, c.family) << c.name;
    }

    // A seed run repeats a bank network's setting with a different seed, so the steps must agree
    // while the seeds differ.
    const auto* seedRun = findNetwork ("T_R2A2_96");
    const auto* bankTwin = findNetwork ("R2A2_96N");
    ASSERT_NE (seedRun, nullptr);
    EXPECT_EQ (seedRun->ratioStep, bankTwin->ratioStep);
    EXPECT_EQ (seedRun->decayStep, bankTwin->decayStep);
    EXPECT_TRUE (seedRun->parent.empty()) << "trained afresh, not copied from its twin";
    EXPECT_NE (seedRun->seed, bankTwin->seed);

    EXPECT_EQ (findNetwork ("F_R3_C_44")->parent, "R3A3_44N");
    const auto* fromScratch = findNetwork ("S_R3_C_48");
    EXPECT_TRUE (fromScratch->scratchRun);
    EXPECT_TRUE (fromScratch->parent.empty());
}

TEST (NetworkCatalogue, TrainingOrderPutsEveryParentFirst)
{
    const auto order = trainingOrder();
    ASSERT_EQ (order.size(), 136u);
    // The set trained holds the names passed so far, so a parent is found in it only if it came
    // earlier in the order. The other two sets collect values that must differ between networks.
    std::set<std::string> trained, seeds, workStems;
    for (size_t i = 0; i < order.size(); ++i)
    {
        const auto& spec = *order[i];
        if (! spec.parent.empty())
        {
            EXPECT_TRUE (trained.count (spec.parent)) << spec.name << " before its parent " << spec.parent;
        }
        // insert reports false for a name already present, which catches a network listed twice.
        EXPECT_TRUE (trained.insert (spec.name).second) << spec.name << " twice";
        seeds.insert (std::to_string (spec.seed));
        workStems.insert (spec.workStem());
        // The bank has 75 networks, as counted in the test above, so filling the first 75 places
        // leaves none of them for later.
        if (i < 75)
        {
            EXPECT_TRUE (spec.bank) << "the bank comes first";
        }
    }
    // A set drops duplicates, so 136 entries mean that no two networks share a seed. The same
    // count of work stems means that no two write to the same files.
    EXPECT_EQ (seeds.size(), 136u);
    EXPECT_EQ (workStems.size(), 136u);
}

TEST (NetworkCatalogue, EveryRecipeKeepsItsOwnWorkFiles)
{
    // A run must never resume from or overwrite the files of a run with another recipe;
    // only a longer reach shares the first stage it starts from, and the steady and loud
    // stages the stage they continue.
    struct Case { int seedRun, reach; bool resting; int steadyPercent, loudPercent; const char* firstStage; const char* refined; const char* finished; };
    // Suffixes come in a fixed order: seed, resting, reach, steady, loud. A seed run or reach of 1
    // and a percentage of 0 add nothing, and a steady step of 50 is written without its number.
    // The last row has all five: .seed2 and .resting belong to the first stage, .reach8 is added
    // by refinement, and .steady25.loud60 appears only in the finished stem.
    const Case cases[] = {
        { 1, 1, false, 0, 0, "R2A4_96N", "R2A4_96N", "R2A4_96N" },
        { 2, 1, false, 0, 0, "R2A4_96N.seed2", "R2A4_96N.seed2", "R2A4_96N.seed2" },
        { 1, 4, false, 0, 0, "R2A4_96N", "R2A4_96N.reach4", "R2A4_96N.reach4" },
        { 1, 1, true, 0, 0, "R2A4_96N.resting", "R2A4_96N.resting", "R2A4_96N.resting" },
        { 1, 4, true, 0, 0, "R2A4_96N.resting", "R2A4_96N.resting.reach4", "R2A4_96N.resting.reach4" },
        { 2, 8, true, 0, 0, "R2A4_96N.seed2.resting", "R2A4_96N.seed2.resting.reach8", "R2A4_96N.seed2.resting.reach8" },
        { 1, 4, false, 50, 0, "R2A4_96N", "R2A4_96N.reach4", "R2A4_96N.reach4.steady" },
        { 1, 4, true, 50, 0, "R2A4_96N.resting", "R2A4_96N.resting.reach4", "R2A4_96N.resting.reach4.steady" },
        { 1, 4, true, 25, 0, "R2A4_96N.resting", "R2A4_96N.resting.reach4", "R2A4_96N.resting.reach4.steady25" },
        { 1, 8, false, 0, 60, "R2A4_96N", "R2A4_96N.reach8", "R2A4_96N.reach8.loud60" },
        { 2, 8, true, 25, 60, "R2A4_96N.seed2.resting", "R2A4_96N.seed2.resting.reach8", "R2A4_96N.seed2.resting.reach8.steady25.loud60" },
    };
    // A variant trained from scratch never takes up its fine-tuned run's checkpoint.
    auto scratch = *findNetwork ("F_R3_C_44");
    EXPECT_EQ (scratch.workStem(), "F_R3_C_44");
    scratch.scratchRun = true;
    EXPECT_EQ (scratch.workStem(), "F_R3_C_44.scratch");

    for (const auto& c : cases)
    {
        // A copy, with the five recipe fields all overwritten, so the recipe this network has in
        // the catalogue doesn't affect the cases.
        auto spec = *findNetwork ("R2A4_96N");
        spec.seedRun = c.seedRun;
        spec.reachWindows = c.reach;
        spec.restingCells = c.resting;
        spec.steadyStepPercent = c.steadyPercent;
        spec.loudMixPercent = c.loudPercent;
        EXPECT_EQ (spec.seedStem(), c.firstStage);
        EXPECT_EQ (spec.refineStem(), c.refined);
        EXPECT_EQ (spec.workStem(), c.finished);
    }

    // The detector hint changes every stage.
    auto hinted = *findNetwork ("R4A5_48N");
    // Unlike reach, the hint already shows in the first stage's stem, so runs with and without it
    // share no stage, not even the first.
    hinted.hintWeight = 10;
    hinted.reachWindows = 8;
    EXPECT_EQ (hinted.seedStem(), "R4A5_48N.hint10");
    EXPECT_EQ (hinted.workStem(), "R4A5_48N.hint10.reach8");

    // From here on the recipes come unchanged from the catalogue. Editing one of these entries
    // changes its stem and fails here, a sign that its earlier work files will no longer be picked
    // up.
    const auto& published = *findNetwork ("R2A3_44N");
    EXPECT_TRUE (published.restingCells);
    EXPECT_EQ (published.workStem(), "R2A3_44N.seed2.resting.reach4");
    EXPECT_EQ (findNetwork ("R2A4_44N")->workStem(), "R2A4_44N.reach4.steady");
    EXPECT_EQ (findNetwork ("R3A2_44N")->workStem(), "R3A2_44N.resting.reach4.steady25");
    EXPECT_EQ (findNetwork ("S_R4_C_44")->workStem(), "S_R4_C_44.seed2.scratch");
    EXPECT_EQ (findNetwork ("R3A3_44N")->workStem(), "R3A3_44N.reach8.loud60");
    EXPECT_EQ (findNetwork ("F_R4_C_48")->workStem(), "F_R4_C_48.seed2.loud60");
}
