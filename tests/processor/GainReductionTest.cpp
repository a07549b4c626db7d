#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Fixture
{
    std::unique_ptr<GuipluginAudioProcessor> processor = makeProcessor();
    ProcessorTestAccess access { *processor };

    explicit Fixture (double rate)
    {
        prepare (*processor, rate, 512);
        processor->gainReductionLevel = 1.0f;
        access.setLastReductionTarget (1.0f);
        access.setGainReductionExponent (0.211f);
    }
};
} // namespace

TEST (GainReduction, WorkedExampleAt48kHz)
{
    Fixture f (48000.0);
    f.access.setChainLevels (0.1f, 0.1f);

    // dB = 20 log10 (0.1 / 0.1^3.12) = 42.4; v = (42.4 / 194)^0.211 = 0.7255; ramp 2.9625 ms = 142 steps.
    EXPECT_NEAR (f.access.updateGainReduction (1.0f), 0.99807f, 2e-5f);
    EXPECT_NEAR (f.access.lastReductionTarget(), 0.7255f, 1e-4f);

    // The target holds still: 0.3 ms, 14 steps from the published value.
    EXPECT_NEAR (f.access.updateGainReduction (1.0f), 0.97860f, 2e-5f);
}

TEST (GainReduction, SteadyTargetCoversAThirteenthPerBlockAt44k1)
{
    Fixture f (44100.0);
    f.access.setChainLevels (0.1f, 0.1f);
    f.access.updateGainReduction (1.0f);
    const float target = f.access.lastReductionTarget();
    const float before = f.processor->gainReductionLevel.load();
    const float after = f.access.updateGainReduction (1.0f);
    EXPECT_NEAR ((before - after) / (before - target), 1.0f / 13.0f, 1e-4f);
}

TEST (GainReduction, RatioZeroOnlyMovesTowardsRest)
{
    Fixture f (48000.0);
    f.processor->gainReductionLevel = 0.5f;
    f.access.setChainLevels (0.1f, 0.1f);
    float previous = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        const float value = f.access.updateGainReduction (0.0f);
        EXPECT_GE (value, previous);
        previous = value;
    }
    EXPECT_EQ (f.access.lastReductionTarget(), 1.0f) << "Ratio 0 leaves the last target";

    // With the equaliser first, the second step of the same block heads for the target.
    const float afterFirst = f.access.updateGainReduction (0.0f);
    EXPECT_LT (f.access.stepGainReduction(), afterFirst);
}

TEST (GainReduction, SilenceAndNotANumberRecovery)
{
    Fixture f (48000.0);
    f.access.setChainLevels (0.0f, 0.0f);
    f.access.updateGainReduction (1.0f);
    EXPECT_EQ (f.access.lastReductionTarget(), 0.0f) << "silent input: dB 0, v 0";

    // Silent output from a live input: dB -100, the target is rest and the stored target not a number.
    f.access.setChainLevels (0.2f, 0.0f);
    f.access.updateGainReduction (1.0f);
    EXPECT_TRUE (std::isnan (f.access.lastReductionTarget()));

    // The next block with dB > 0 publishes its target directly.
    f.access.setChainLevels (0.1f, 0.1f);
    const float value = f.access.updateGainReduction (1.0f);
    EXPECT_NEAR (value, 0.7255f, 1e-4f);
    EXPECT_FALSE (std::isnan (f.access.lastReductionTarget()));
}

TEST (GainReduction, LoudInputBelowZeroDecibelsHeadsForRest)
{
    Fixture f (48000.0);
    f.access.setChainLevels (0.1f, 0.1f);
    for (int i = 0; i < 20; ++i)
        f.access.updateGainReduction (1.0f);
    const float reduced = f.processor->gainReductionLevel.load();
    ASSERT_LT (reduced, 0.8f);

    f.access.setChainLevels (1.5f, 1.0f); // x = 1 / 1.5^3.12: about -11 dB
    EXPECT_GT (f.access.updateGainReduction (1.0f), reduced);
}
