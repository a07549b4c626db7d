/*
 * Checks the make-up gain from both ends: the formula that turns drive and a pair of table
 * constants into a linear gain, and the tracker that supplies its slowly moving level difference.
 * The tracker sums the input and output levels in decibels block by block, then folds their
 * average difference into the correction and starts over.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

// The drive level is 0.9 * 20 * log10(drive), so 0.01 gives 0.9 * -40 = -36 dB. Subtracted from
// the base -5.85822 that leaves x = 30.1418 dB, and 10^(x / 20) = 32.143. The level difference is
// 0 in the first two cases, so the weight has no effect on them.
TEST (MakeupGain, WorkedExamples)
{
    // Ratio 1, Decay Time 2, drive 0.01: drive level -36 dB, x = 30.1418 dB.
    EXPECT_NEAR (makeupGainValue (true, 0.01f, makeupConstants (1.0f, 2.0f, false), 0.0f), 32.143f, 0.001f);
    // Hammer Mode on: effective drive 0.51, drive level -5.2637 dB, x = -0.59448 dB.
    EXPECT_NEAR (makeupGainValue (true, 0.51f, makeupConstants (1.0f, 2.0f, true), 0.0f), 0.93385f, 1e-5f);
    // AUTOGAIN off: the effective drive itself.
    EXPECT_NEAR (makeupGainValue (false, 0.3f, makeupConstants (2.0f, 4.0f, false), 7.0f), 0.3f, 1e-6f);
    EXPECT_EQ (makeupGainValue (false, 0.0f, {}, 0.0f), 0.0f);
}

TEST (MakeupGain, TableEntries)
{
    struct Case { float ratio, decay; bool hammer; float base, weight; };
    // The weight follows Ratio alone: 0, 1.2, 3.5, 5.5 and 2.0 for Ratio 0 to 4. At Ratio 0 the
    // base is the same for Decay Time 0 and 5, but Hammer Mode changes it. The comparison is
    // exact, so the table must hold these very literals.
    const Case cases[] {
        { 0, 0, false, -9.83131f, 0 }, { 0, 5, false, -9.83131f, 0 }, { 0, 3, true, -14.996f, 0 },
        { 1, 0, false, -8.45466f, 1.2f }, { 3, 0, true, -8.45466f, 5.5f },     // shared by Ratio 1 and 3
        { 1, 2, false, -5.85822f, 1.2f }, { 4, 2, false, -5.85822f, 2.0f },    // shared by Ratio 1 and 4
        { 2, 5, false, 0.882305f, 3.5f }, { 3, 5, false, 1.43323f, 5.5f }, { 4, 5, true, -0.0911326f, 2.0f },
        { 4, 0, false, -10.5308f, 2.0f }, { 2, 4, false, -0.821541f, 3.5f },
    };
    for (const auto& c : cases)
    {
        const auto constants = makeupConstants (c.ratio, c.decay, c.hammer);
        EXPECT_EQ (constants.baseDecibels, c.base) << c.ratio << " " << c.decay;
        EXPECT_EQ (constants.differenceWeight, c.weight) << c.ratio << " " << c.decay;
    }
}

TEST (AutoGainTracker, MovesOnceEveryTwoHundredBlocks)
{
    AutoGainTracker tracker;
    juce::AudioBuffer<float> input (2, 64), output (2, 64);
    for (int c = 0; c < 2; ++c)
    {
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.5f, 64);
        juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.5f * std::pow (10.0f, -6.0f / 20.0f), 64);
    }

    // The correction stays at 0 until the 200th block, however large the difference already is.
    for (int block = 1; block <= 199; ++block)
        tracker.update (input, output);
    EXPECT_EQ (tracker.levelDifference, 0.0f);
    EXPECT_EQ (tracker.blockCount, 199);

    tracker.update (input, output);
    EXPECT_NEAR (tracker.levelDifference, 0.3f, 1e-4f) << "5 % of a 6 dB difference";
    EXPECT_EQ (tracker.blockCount, 0);
    EXPECT_EQ (tracker.inputLevelSum, 0.0f);
    EXPECT_EQ (tracker.outputLevelSum, 0.0f);
}

TEST (AutoGainTracker, SilenceCountsAsMinusOneHundred)
{
    AutoGainTracker tracker;
    juce::AudioBuffer<float> input (1, 16), silent (1, 16);
    juce::FloatVectorOperations::fill (input.getWritePointer (0), 1.0f, 16);
    silent.clear();
    tracker.update (input, silent);
    // Full scale is 0 dB, and silence is held at -100 dB, since the logarithm of 0 would make the
    // sum infinite for the rest of the 200 blocks. After one block each sum is that block's level.
    EXPECT_EQ (tracker.inputLevelSum, 0.0f);
    EXPECT_EQ (tracker.outputLevelSum, -100.0f);
}
