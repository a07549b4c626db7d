/*
 * Pins the numbers of two level meters. The peak follower takes one sample per call and returns
 * its envelope, while the RMS window must be prepared first, because prepare sets the length of
 * the ring that push fills and getRms averages.
 */
#include "processor/LevelFollowers.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PeakEnvelopeFollower, InstantAttackAndTenthOfASecondRelease)
{
    PeakEnvelopeFollower follower (44100.0f);
    EXPECT_NEAR (follower.getReleaseCoefficient(), 2.2674e-4f, 1e-8f);
    EXPECT_EQ (follower.process (0.5f), 0.5f);
    // 4410 samples are 0.1 s at 44100 Hz, one time constant, so 0.5 falls to 0.5 / e, about 0.184.
    float envelope = 0.0f;
    for (int n = 0; n < 4410; ++n)
        envelope = follower.process (0.0f);
    EXPECT_NEAR (envelope, 0.5f * 0.368f, 0.5f * 0.002f);

    EXPECT_NEAR (PeakEnvelopeFollower (48000.0f).getReleaseCoefficient(), 2.0832e-4f, 1e-8f);
    // Single precision shows here: 1 - exp(-1 / 9600) is 1.0416e-4, but floats just below 1 lie
    // 2^-24 apart, and 1748 such steps give 1.0419e-4.
    EXPECT_NEAR (PeakEnvelopeFollower (96000.0f).getReleaseCoefficient(), 1.0419e-4f, 1e-8f);
}

TEST (PeakEnvelopeFollower, MagnitudesEqualInputAndRestart)
{
    PeakEnvelopeFollower follower (48000.0f);
    EXPECT_EQ (follower.process (-0.8f), 0.8f);
    EXPECT_EQ (follower.process (0.8f), 0.8f) << "an input equal to the envelope leaves it";
    EXPECT_EQ (follower.process (-0.9f), 0.9f);
    follower.setSampleRate (44100.0f);
    EXPECT_EQ (follower.getEnvelope(), 0.0f);
}

TEST (SlidingRmsWindow, LengthByRateAndBlock)
{
    struct Case { float rate, block; size_t length; };
    // The length is 300 ms counted in blocks and cut to a whole number: 44100 * 0.3 / 512 = 25.84
    // gives 25, and 20000-sample blocks give 0.66, so 0.
    const Case cases[] { { 44100, 512, 25 }, { 48000, 512, 28 }, { 88200, 512, 51 }, { 96000, 512, 56 },
                         { 44100, 1024, 12 }, { 48000, 1024, 14 }, { 88200, 1024, 25 }, { 96000, 1024, 28 },
                         { 44100, 20000, 0 }, { 48000, 0, 0 } };
    for (const auto& c : cases)
    {
        SlidingRmsWindow window;
        window.prepare (c.rate, c.block, 300);
        EXPECT_EQ (window.size(), c.length) << c.rate << " " << c.block;
    }
}

TEST (SlidingRmsWindow, RmsOverTheWholeRing)
{
    SlidingRmsWindow window;
    window.prepare (48000.0f, 512.0f, 300);
    window.push (0.5f);
    // Slots not yet filled count as zeros: the mean divides by all 28, not by the one value
    // pushed.
    EXPECT_NEAR (window.getRms(), std::sqrt (0.25f / 28.0f), 1e-7f);
    for (int i = 1; i < 28; ++i)
        window.push (0.5f);
    EXPECT_FLOAT_EQ (window.getRms(), 0.5f);
    for (int i = 0; i < 28; ++i)
        window.push (0.0f);
    EXPECT_EQ (window.getRms(), 0.0f) << "the oldest values are overwritten";

    // A ring of length 0 must accept a push and report 0 rather than divide by its length.
    SlidingRmsWindow empty;
    empty.prepare (44100.0f, 20000.0f, 300);
    empty.push (1.0f);
    EXPECT_EQ (empty.getRms(), 0.0f);
}
