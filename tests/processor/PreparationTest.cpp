/*
 * Covers what prepareToPlay sets up and what releaseResources undoes: the model slot chosen from
 * rate, Ultra Mode, Ratio and Decay Time, the oversampling with its reported latency, the fade-in
 * count and the filter states. Parameters are set before prepare, since preparation reads them to
 * choose the slot. Several tests prepare the same processor twice, because some state has to
 * survive that and some must not.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

namespace
{
// Measures the expected latency on a separate oversampler instead of hard-coding it. The second
// constructor argument is an exponent, so 1 means 2^1 = 2 times. The cast drops any fraction, as
// the reported latency is a whole number of samples.
int twoTimesOversamplerLatency()
{
    juce::dsp::Oversampling<float> oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    oversampler.initProcessing (512);
    return static_cast<int> (oversampler.getLatencyInSamples());
}
} // namespace

TEST (Preparation, FamilyOversamplingAndLatencyByRate)
{
    const int twoTimes = twoTimesOversamplerLatency();
    // With a latency of 0 the table below could not tell oversampled rates from the others.
    ASSERT_GT (twoTimes, 0);

    // Ratio 1 and Decay Time 2 (the defaults) lie 1 + 2 = 3 slots above the family base.
    struct Case { double rate; bool ultra; int slot; int factor; int latency; };
    // The family bases are 0 for 44100 Hz, 70 for 48000 Hz and 40 for Ultra Mode or the higher
    // rates, so the defaults give 3, 73 and 43. Rates must match exactly: 44100.5 finds no family
    // and leaves slot -1. Oversampling depends on the rate and not on Ultra Mode.
    const Case cases[] {
        { 44100.0, false, 3, 1, twoTimes },
        { 44100.0, true, 43, 1, twoTimes },
        { 48000.0, false, 73, 1, twoTimes },
        { 48000.0, true, 43, 1, twoTimes },
        { 88200.0, false, 43, 0, 0 },
        { 96000.0, true, 43, 0, 0 },
        { 192000.0, false, 43, 0, 0 },
        { 44100.5, false, -1, 0, 0 },
        { 47999.0, false, -1, 0, 0 },
        { 32000.0, false, -1, 0, 0 },
        { 32000.0, true, 43, 0, 0 },
        { 22050.0, true, 43, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.ultra ? " ultra" : ""));
        auto processor = makeProcessor();
        setParameter (*processor, "ultraButton", c.ultra ? 1.0f : 0.0f);
        prepare (*processor, c.rate, 512);
        ProcessorTestAccess access { *processor };
        EXPECT_EQ (access.currentSlot(), c.slot);
        // Preparation makes its choice current at once, with no swap left waiting.
        EXPECT_EQ (access.pendingSlot(), c.slot);
        EXPECT_EQ (access.modelSelected(), c.slot >= 0);
        EXPECT_EQ (access.oversamplingFactor(), c.factor);
        EXPECT_EQ (processor->getLatencySamples(), c.latency);
        EXPECT_EQ (processor->switchCountdown.load(), 3);
    }
}

TEST (Preparation, RatioZeroUsesTheFamilyBase)
{
    // Ratio 0 has a single slot per family, so Decay Time must not move it away from 70.
    for (const float decay : { 0.0f, 3.0f, 5.0f })
    {
        auto processor = makeProcessor();
        setParameter (*processor, "RatioKnob", 0.0f);
        setParameter (*processor, "DecayKnob", decay);
        prepare (*processor, 48000.0, 256);
        EXPECT_EQ (ProcessorTestAccess { *processor }.currentSlot(), 70);
    }
}

TEST (Preparation, RateWithoutFamilyKeepsAnEarlierPair)
{
    auto processor = makeProcessor();
    prepare (*processor, 44100.0, 512);
    ProcessorTestAccess access { *processor };
    ASSERT_EQ (access.currentSlot(), 3);
    prepare (*processor, 32000.0, 512);
    // A new processor would have slot -1 at this rate; here the pair from 44100 Hz stays, while
    // the latency still follows the new rate.
    EXPECT_EQ (access.currentSlot(), 3);
    EXPECT_TRUE (access.modelSelected());
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST (Preparation, GainReductionValueStartsItsWayToRest)
{
    auto processor = makeProcessor();
    prepare (*processor, 44100.0, 512);
    EXPECT_FLOAT_EQ (processor->gainReductionLevel.load(), 0.25f) << "first of four steps from 0 to 1";

    processor->releaseResources();
    // Release jumps straight to the resting value 1 instead of taking the remaining steps.
    EXPECT_EQ (processor->gainReductionLevel.load(), 1.0f);
    EXPECT_FALSE (ProcessorTestAccess { *processor }.prepared());
}

TEST (Preparation, SecondPreparationKeepsFollowersAndFirstOrderState)
{
    auto processor = makeProcessor();
    prepare (*processor, 48000.0, 512);
    ProcessorTestAccess access { *processor };
    const auto* follower = access.leftPeakFollower();

    juce::AudioBuffer<float> noise (2, 512);
    // A fixed seed makes each run see the same noise.
    juce::Random random (4);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 512; ++n)
            noise.setSample (c, n, random.nextFloat() - 0.5f);
    processInBlocks (*processor, noise, 512);
    const auto highPassState = access.eqHighPass().state;
    // The state must be non-zero here, or the equality after the second preparation would also
    // hold for a filter that had been cleared.
    ASSERT_NE (highPassState[0], 0.0f);

    prepare (*processor, 48000.0, 512);
    EXPECT_EQ (access.leftPeakFollower(), follower) << "followers are made once";
    EXPECT_EQ (access.leftPeakFollower()->getEnvelope(), 0.0f);
    EXPECT_EQ (access.eqHighPass().state, highPassState) << "first-order state of existing channels is kept";
    EXPECT_EQ (access.lowShelf().s1[0], 0.0f) << "shelf state is cleared";

    // Unlike a second preparation, release does clear the first-order state.
    processor->releaseResources();
    EXPECT_EQ (access.eqHighPass().state[0], 0.0f);
}
