/*
 * Follows the countdown that hides a model change behind a fade. checkModelChoice picks the
 * pending pair and sets the count to 12; each applySwitchStep then shapes one block and takes one
 * off the count. Counts 12 to 9 fade out, 8 to 5 are silent and 4 to 1 fade in, and the pending
 * pair becomes current at 8, where nothing can be heard. The tests mostly drive these two steps
 * directly, so that one call is one step; the power test goes through processBlock.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
// A block of ones comes out of a step as the gain curve itself. The fill is needed because a new
// AudioBuffer does not clear its samples.
juce::AudioBuffer<float> ones (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, length);
    return buffer;
}
} // namespace

TEST (SwitchSequence, GainsPerStep)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 8);
    ProcessorTestAccess access { *processor };
    constexpr int n = 8;

    // First and last gain of each step's block, for a block of n samples of 1.
    struct Step { int countdown; float first, last; };
    // Each step moves the gain by 0.25 over n samples. With n = 8, step 12 runs from 1 to 1 - 0.25
    // * 7 / 8 = 0.78125, one increment short of the 0.75 where step 11 begins, so the blocks join
    // without a repeated or skipped value.
    const Step steps[] {
        { 12, 1.0f, 1.0f - 0.25f * 7 / n }, { 11, 0.75f, 0.75f - 0.25f * 7 / n }, { 10, 0.5f, 0.5f - 0.25f * 7 / n },
        { 9, 0.25f, 0.25f - 0.25f * 7 / n }, { 8, 0, 0 }, { 7, 0, 0 }, { 6, 0, 0 }, { 5, 0, 0 },
        { 4, 0.0f, 0.25f * 7 / n }, { 3, 0.25f, 0.25f + 0.25f * 7 / n }, { 2, 0.5f, 0.5f + 0.25f * 7 / n },
        { 1, 0.75f, 0.75f + 0.25f * 7 / n }, { 0, 1, 1 }, { -3, 1, 1 },
    };
    for (const auto& step : steps)
    {
        // Writing the count directly tests each step on its own, without running the ones before
        // it.
        processor->switchCountdown = step.countdown;
        auto block = ones (2, n);
        access.applySwitchStep (block);
        SCOPED_TRACE (step.countdown);
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_NEAR (block.getSample (c, 0), step.first, 1e-6f);
            EXPECT_NEAR (block.getSample (c, n - 1), step.last, 1e-6f);
        }
        // At 0 or below the count rests: it is not taken further down, and the block passes at
        // full gain.
        EXPECT_EQ (processor->switchCountdown.load(), step.countdown > 0 ? step.countdown - 1 : step.countdown);
    }

    // Above 12 the block passes and only the count goes down.
    processor->switchCountdown = 15;
    auto block = ones (1, n);
    access.applySwitchStep (block);
    EXPECT_EQ (block.getSample (0, n - 1), 1.0f);
    EXPECT_EQ (processor->switchCountdown.load(), 14);
}

TEST (SwitchSequence, SwapHappensAtStepEightAndResetsOnlyTheHighPass)
{
    auto processor = makeProcessor();
    prepare (*processor, 44100.0, 64);
    ProcessorTestAccess access { *processor };
    ASSERT_EQ (access.currentSlot(), 3);

    // Ratio 1 -> 2 with Decay Time 3 at 44.1 kHz: slot 10 (R3A4 of the 44.1 kHz family).
    access.checkModelChoice (false, 2.0f, 3.0f);
    // Within a family the slot is (Ratio - 1) * 6 + Decay Time + 1 for Ratio 1 and up, here 6 + 3
    // + 1 = 10 on base 0.
    EXPECT_EQ (access.pendingSlot(), 10);
    EXPECT_EQ (processor->switchCountdown.load(), 12);

    // These four blocks run at counts 12 to 9, where the old pair is still heard fading out and
    // must stay current.
    for (int block = 1; block <= 4; ++block)
    {
        auto buffer = ones (2, 64);
        access.applySwitchStep (buffer);
        EXPECT_EQ (access.currentSlot(), 3) << "block " << block;
    }
    auto swapBlock = ones (2, 64);
    access.applySwitchStep (swapBlock);
    EXPECT_EQ (access.currentSlot(), 10) << "the fifth block swaps";
    // Left and right have separate banks, and both channels must change to the same slot in the
    // same block.
    EXPECT_EQ (access.currentRight(), access.rightSlot (10));
    EXPECT_EQ (swapBlock.getMagnitude (0, 64), 0.0f);
}

TEST (SwitchSequence, ChangeDetection)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 64);
    ProcessorTestAccess access { *processor };

    // The first powered block after construction always starts a switch.
    access.checkModelChoice (false, 1.0f, 2.0f);
    EXPECT_EQ (processor->switchCountdown.load(), 12);
    EXPECT_EQ (access.pendingSlot(), 73);

    processor->switchCountdown = 5;
    access.checkModelChoice (false, 1.0f, 2.0f);
    // The choice equals the last one, so a switch under way goes on counting; restarting it on
    // every block would keep the output from fading back in.
    EXPECT_EQ (processor->switchCountdown.load(), 5) << "no change, no restart";

    access.checkModelChoice (true, 0.0f, 2.0f);
    // Ultra Mode's base is 40, and Ratio 0 uses the base itself, whatever the Decay Time.
    EXPECT_EQ (access.pendingSlot(), 40) << "Ultra Mode with Ratio 0 at 48 kHz";
    EXPECT_EQ (processor->switchCountdown.load(), 12);

    // A change during a switch restarts it with the new pair.
    processor->switchCountdown = 10;
    access.checkModelChoice (true, 4.0f, 5.0f);
    // 40 + (4 - 1) * 6 + 5 + 1 = 64.
    EXPECT_EQ (access.pendingSlot(), 64);
    EXPECT_EQ (processor->switchCountdown.load(), 12);
}

TEST (SwitchSequence, RateWithoutFamilyChoosesNothingUntilUltraMode)
{
    auto processor = makeProcessor();
    prepare (*processor, 32000.0, 64);
    ProcessorTestAccess access { *processor };
    access.checkModelChoice (false, 1.0f, 2.0f);
    EXPECT_EQ (processor->switchCountdown.load(), 3) << "only preparation's fade-in";
    EXPECT_FALSE (access.modelSelected());

    // An editor handler's 12 with no pair: the sequence runs, the swap keeps the absent pair.
    processor->switchCountdown = 12;
    // Runs through the swap at count 8 with a null pending pair, which must neither fail nor stop
    // the count from reaching 0.
    for (int i = 0; i < 12; ++i)
    {
        auto block = ones (2, 16);
        access.applySwitchStep (block);
    }
    EXPECT_EQ (access.currentLeft(), nullptr);
    EXPECT_EQ (processor->switchCountdown.load(), 0);

    access.checkModelChoice (true, 1.0f, 2.0f);
    EXPECT_EQ (access.pendingSlot(), 43);
    // modelSelected turns true with the choice, before the swap, so it does not promise that a
    // current pair exists.
    EXPECT_TRUE (access.modelSelected());
    EXPECT_EQ (access.currentLeft(), nullptr) << "the pair becomes current at the swap";

    access.checkModelChoice (false, 1.0f, 2.0f);
    // With no family for 32000 Hz there is nothing to replace the pending pair with, so it is kept
    // and not cleared.
    EXPECT_EQ (access.pendingSlot(), 43) << "turning Ultra Mode off again chooses nothing";
}

TEST (SwitchSequence, PowerOffPausesTheCount)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    // The buffer is one block long, so each of these calls is a single processBlock. The count
    // goes from preparation's 3 to 12 and then, with the step applied, to 11.
    processInBlocks (*processor, buffer, 32);
    EXPECT_EQ (processor->switchCountdown.load(), 11) << "first powered block starts a switch and applies step 12";

    setParameter (*processor, "powerButton", 0.0f);
    processInBlocks (*processor, buffer, 32);
    processInBlocks (*processor, buffer, 32);
    EXPECT_EQ (processor->switchCountdown.load(), 11);

    setParameter (*processor, "powerButton", 1.0f);
    processInBlocks (*processor, buffer, 32);
    // Power back on with unchanged settings resumes at step 11 and leaves 10; a restart would have
    // left 11 again.
    EXPECT_EQ (processor->switchCountdown.load(), 10);
}

TEST (SwitchSequence, PreparationArmsTheLastThreeFadeInSteps)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 4);
    ProcessorTestAccess access { *processor };
    // Counts 3, 2 and 1 start at these gains. Preparation skips count 4, the step that would begin
    // at 0.
    const float expectedStart[] { 0.25f, 0.5f, 0.75f };
    for (const float start : expectedStart)
    {
        auto block = ones (1, 4);
        access.applySwitchStep (block);
        EXPECT_NEAR (block.getSample (0, 0), start, 1e-7f);
    }
    EXPECT_EQ (processor->switchCountdown.load(), 0);
}
