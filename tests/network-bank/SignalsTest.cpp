#include "tools/network-bank/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace networkbank;

namespace
{
// The peak of each whole 50 ms block of the signal.
std::vector<double> blockPeaks (const std::vector<float>& x, double rate)
{
    const size_t block = static_cast<size_t> (0.05 * rate);
    std::vector<double> peaks;
    for (size_t start = 0; start + block <= x.size(); start += block)
    {
        float peak = 0.0f;
        for (size_t n = start; n < start + block; ++n)
            peak = std::max (peak, std::abs (x[n]));
        peaks.push_back (peak);
    }
    return peaks;
}

// Share of the signal's 50 ms blocks whose peak lies at or above the level.
double shareOfBlocksAbove (const std::vector<float>& x, double rate, double levelDb)
{
    const auto peaks = blockPeaks (x, rate);
    const double level = std::pow (10.0, levelDb / 20.0);
    const auto above = std::count_if (peaks.begin(), peaks.end(), [level] (double p) { return p >= level; });
    return double (above) / double (peaks.size());
}

// Share of the signal lying in runs of 50 ms blocks whose peak stays within 0.5 dB of the
// run's first block (silence counts as one level) and that last at least 0.4 s.
double shareInHeldLevels (const std::vector<float>& x, double rate)
{
    const auto peaks = blockPeaks (x, rate);
    auto sameLevel = [] (double a, double b)
    {
        if (a == 0.0 || b == 0.0)
            return a == b;
        return std::abs (20.0 * std::log10 (a / b)) < 0.5;
    };

    size_t held = 0, runStart = 0;
    for (size_t i = 1; i <= peaks.size(); ++i)
    {
        if (i == peaks.size() || ! sameLevel (peaks[i], peaks[runStart]))
        {
            if (i - runStart >= 8)
                held += i - runStart;
            runStart = i;
        }
    }
    return double (held) / double (peaks.size());
}
} // namespace

TEST (TrainingMaterial, IsTheMaterialThePublishedNetworksWereTrainedOn)
{
    // Any change to the material's draws would make `network-bank train` produce other
    // files than the published ones; a recipe that wants other material must leave this
    // one as it is.
    const auto x = makeTrainingSignal (48000.0, 480000, 12345);
    double sum = 0.0, energy = 0.0;
    for (const float v : x)
    {
        sum += v;
        energy += double (v) * double (v);
    }
    EXPECT_EQ (x, makeTrainingSignal (48000.0, 480000, 12345, 0.0, 0.0));
    EXPECT_NEAR (sum, -5.1627044116522809, 1e-9);
    EXPECT_NEAR (energy, 1515.3130320307885, 1e-9 * 1515.3130320307885);
}

TEST (TrainingMaterial, LongStepsHoldEachLevel)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int samples = static_cast<int> (60.0 * rate);
        EXPECT_GT (shareInHeldLevels (makeTrainingSignal (rate, samples, 7, 1.0), rate), 0.9);
        EXPECT_LT (shareInHeldLevels (makeTrainingSignal (rate, samples, 7), rate), 0.5);
    }
}

TEST (TrainingMaterial, LoudMixesFillTheMaterialAtTheHighestDrivesLevels)
{
    // Program material at the highest drive peaks around -6 dBFS; loud mixes are drawn
    // from -20 dBFS up, ordinary scenes from -76 dBFS.
    const double rate = 48000.0;
    const int samples = static_cast<int> (60.0 * rate);
    const double loud = shareOfBlocksAbove (makeTrainingSignal (rate, samples, 7, 0.0, 1.0), rate, -26.0);
    const double usual = shareOfBlocksAbove (makeTrainingSignal (rate, samples, 7), rate, -26.0);
    EXPECT_GT (loud, 0.9);
    EXPECT_LT (usual, 0.6);
}
