#include "NetworkBankTestSupport.h"
#include "tools/network-bank/NetworkCatalogue.h"
#include "tools/network-bank/ReferenceCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace networkbank;
using networkbank_testing::amplitudeAt;
using networkbank_testing::sine;

namespace
{
double toDb (double gain) { return 20.0 * std::log10 (gain); }

ReferenceSettings clean (double ratio, double release = 0.2)
{
    ReferenceSettings s;
    s.sampleRate = 48000.0;
    s.ratio = ratio;
    s.releaseSeconds = release;
    s.levelDb = 6.0;
    s.colour = false;
    return s;
}

// Samples until the detector has moved 63 % of the way from its value at the start of a
// constant input to the value it settles at.
int samplesTo63Percent (ReferenceCompressor& reference, double level, double settled)
{
    const double start = reference.gainReductionDb();
    for (int n = 1; n < 1000000; ++n)
    {
        reference.processSample (level);
        if (std::abs (reference.gainReductionDb() - start) >= (1.0 - std::exp (-1.0)) * std::abs (settled - start))
            return n;
    }
    return -1;
}
} // namespace

TEST (ReferenceCompressor, GainComputerIsTheSoftKneeCurve)
{
    struct Case { double level, ratio, reduction; };
    const Case cases[] = {
        { -60.0, 4.0, 0.0 },                 // below the knee
        { -44.0, 4.0, 0.0 },                 // knee start
        { -40.0, 4.0, 0.75 * 16.0 / 16.0 },  // threshold: slope x (W/2)^2 / (2W)
        { -36.0, 4.0, 0.75 * 4.0 },          // knee end meets the straight part
        { -20.0, 4.0, 0.75 * 20.0 },
        { 0.0, 20.0, 0.95 * 40.0 },
        { 0.0, 1.0, 0.0 },                   // 1:1 never reduces
    };
    for (const auto& c : cases)
        EXPECT_NEAR (reference::staticGainReductionDb (c.level, c.ratio), c.reduction, 1e-12)
            << "level " << c.level << " ratio " << c.ratio;

    // Continuous and monotonic through the knee.
    double previous = 0.0;
    for (double level = -50.0; level <= -30.0; level += 0.01)
    {
        const double r = reference::staticGainReductionDb (level, 8.0);
        EXPECT_GE (r, previous);
        EXPECT_LT (r - previous, 0.01);
        previous = r;
    }
}

TEST (ReferenceCompressor, BelowThresholdGivesTheFixedLevelGain)
{
    ReferenceCompressor reference (clean (8.0));
    const auto x = sine (48000.0, 1000.0, -60.0, 4800);
    std::vector<float> y (x.size());
    reference.process (x.data(), y.data(), static_cast<int> (x.size()));
    EXPECT_NEAR (toDb (amplitudeAt (y, 48000.0, 1000.0) / amplitudeAt (x, 48000.0, 1000.0)), 6.0, 1e-3);
    EXPECT_EQ (reference.gainReductionDb(), 0.0);
}

TEST (ReferenceCompressor, SteadyToneFollowsTheStaticCurve)
{
    // A tone's detector sits just below the reduction of its peaks: the release pulls it
    // down between peaks, never by more than a small part of a decibel at 1 kHz.
    for (const double ratio : { 2.0, 4.0, 20.0 })
    {
        for (const double level : { -30.0, -10.0, 0.0 })
        {
            ReferenceCompressor reference (clean (ratio, 0.05));
            const auto x = sine (48000.0, 1000.0, level, 48000);
            std::vector<float> y (x.size());
            reference.process (x.data(), y.data(), static_cast<int> (x.size()));
            const double gain = toDb (amplitudeAt (y, 48000.0, 1000.0, 24000) / amplitudeAt (x, 48000.0, 1000.0, 24000));
            const double expected = 6.0 - reference::staticGainReductionDb (level, ratio);
            EXPECT_GT (gain, expected - 0.05) << "ratio " << ratio << " level " << level;
            EXPECT_LT (gain, expected + 1.0) << "ratio " << ratio << " level " << level;
        }
    }
}

TEST (ReferenceCompressor, AttackAndReleaseTakeTheirTimeConstants)
{
    // A constant input holds the instantaneous level still, so the detector moves exactly
    // exponentially: 63 % of a step after one time constant.
    for (const double release : releaseSeconds)
    {
        auto settings = clean (4.0, release);
        ReferenceCompressor reference (settings);
        const double loud = std::pow (10.0, -10.0 / 20.0), quiet = std::pow (10.0, -30.0 / 20.0);

        const int attack = samplesTo63Percent (reference, loud, reference::staticGainReductionDb (-10.0, 4.0));
        EXPECT_NEAR (attack, attackSeconds * 48000.0, 1.0);
        for (int n = 0; n < 48000; ++n)
            reference.processSample (loud);

        const int recovery = samplesTo63Percent (reference, quiet, reference::staticGainReductionDb (-30.0, 4.0));
        EXPECT_NEAR (recovery, release * 48000.0, 1.0) << "release " << release;
    }
}

TEST (ReferenceCompressor, RatioOneOnlyScalesAndColours)
{
    auto settings = clean (1.0);
    ReferenceCompressor plain (settings);
    for (const double x : { 1.0, -0.5, 0.01, 0.0 })
        EXPECT_NEAR (plain.processSample (x), x * std::pow (10.0, 6.0 / 20.0), 1e-12);
    EXPECT_EQ (plain.gainReductionDb(), 0.0);
}

TEST (ReferenceCompressor, ColourIsSubtleAsymmetricAndLevelRelative)
{
    EXPECT_EQ (reference::colourCurve (0.0), 0.0);
    EXPECT_NEAR ((reference::colourCurve (1e-4) - reference::colourCurve (-1e-4)) / 2e-4, 1.0, 1e-6);
    EXPECT_NE (std::abs (reference::colourCurve (3.0)), std::abs (reference::colourCurve (-3.0)));

    // Second harmonic of a tone at the threshold about -40 dB below the fundamental, a
    // weaker third; far below the threshold the harmonics fade.
    const NetworkSpec& spec = *findNetwork ("R3A3_48N");
    auto harmonics = [&spec] (double level)
    {
        ReferenceCompressor reference (spec.reference());
        const auto x = sine (48000.0, 1000.0, level, 96000);
        std::vector<float> y (x.size());
        reference.process (x.data(), y.data(), static_cast<int> (x.size()));
        const double fundamental = amplitudeAt (y, 48000.0, 1000.0, 48000);
        return std::make_pair (toDb (amplitudeAt (y, 48000.0, 2000.0, 48000) / fundamental),
                               toDb (amplitudeAt (y, 48000.0, 3000.0, 48000) / fundamental));
    };
    const auto [second, third] = harmonics (reference::thresholdDb);
    EXPECT_NEAR (second, -40.0, 3.0);
    EXPECT_LT (third, second);
    EXPECT_GT (third, -80.0);
    EXPECT_LT (harmonics (-65.0).first, second - 15.0);
    // Compressed loud tones keep about the same share.
    EXPECT_NEAR (harmonics (-6.0).first, second, 4.0);
}

TEST (ReferenceCompressor, LevelBelowThresholdComesFromTheMakeupTable)
{
    struct Case { const char* name; double levelDb; };
    const Case cases[] = {
        { "R1A1_44N", 4.0 + 9.83131 },
        { "R2A1_48N", 4.0 + 8.45466 },
        { "R3A6_96N", 4.0 - 0.882305 },
        { "R5A6_44N", 4.0 + 0.0911326 },
        { "F_R4_C_48", 4.0 + 7.16983 },  // the variants use Decay Time step 2
    };
    for (const auto& c : cases)
        EXPECT_NEAR (findNetwork (c.name)->reference().levelDb, c.levelDb, 1e-5) << c.name;
}
