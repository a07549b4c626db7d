// Every network in resources/ must meet its bars on a short excerpt of the evaluation.
// Bank networks: ESR at most 1 % at each drive, static curve within 0.5 dB, release time
// within 15 %; the others: ESR at most 3 %. A network of a setting that no network has met
// the bars of yet, shipped as the best one reached, is held instead to the figures the
// below-bar record keeps for it. A missing network fails.

#include "tools/network-bank/BelowBarRecord.h"
#include "tools/network-bank/Evaluation.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>

using namespace networkbank;

namespace
{
std::vector<std::string> networkNames()
{
    std::vector<std::string> names;
    for (const auto& spec : catalogue())
        names.push_back (spec.name);
    return names;
}

const BelowBarRecord& belowBarRecord()
{
    static const BelowBarRecord record = readBelowBarRecord (std::string (VESMOR_SOURCE_DIR "/resources/") + belowBarRecordName);
    return record;
}

// The quick check runs on whatever processor CI has, whose reciprocal-square-root estimate
// may differ in its last bits from the one the figures were published on.
constexpr double esrTolerance = 0.02;     // relative
constexpr double staticToleranceDb = 0.02;
constexpr double releaseTolerance = 0.005;

class TrainedNetwork : public ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P (TrainedNetwork, MeetsItsBars)
{
    const auto& spec = *findNetwork (GetParam());
    const juce::File file (VESMOR_SOURCE_DIR "/resources/" + GetParam() + ".json");
    ASSERT_TRUE (file.existsAsFile()) << GetParam() << ".json is missing from resources/";

    const auto f = evaluateNetwork (spec, file.loadFileAsString().toStdString(), EvaluationOptions::quick());
    const Bars bars = barsFor (spec);
    const auto recorded = belowBarRecord().find (spec.name);
    const bool belowBar = recorded != belowBarRecord().end();
    for (int d = 0; d < 3; ++d)
    {
        const double limit = belowBar ? recorded->second.esr[d] * (1.0 + esrTolerance) : bars.esr;
        EXPECT_LE (f.esr[d], limit) << "ESR at drive " << evaluationDrives[d];
    }
    if (! bars.checkStaticAndRelease)
        return;
    // The quick check's static curve is a subset of the published one's levels.
    const double staticLimit = belowBar ? recorded->second.staticWorstDb + staticToleranceDb : bars.staticDb;
    EXPECT_LE (f.staticWorstDb, staticLimit) << "static curve, worst at " << f.staticWorstAtDb << " dBFS";
    if (f.hasRelease)
    {
        const double releaseLimit = belowBar ? std::abs (recorded->second.releaseError) + releaseTolerance : bars.releaseShare;
        EXPECT_LE (std::abs (f.releaseError), releaseLimit)
            << "release " << f.releaseNetwork << " s against " << f.releaseReference << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Resources, TrainedNetwork, ::testing::ValuesIn (networkNames()),
                          [] (const auto& info) { return info.param; });

TEST (BelowBarRecord, ListsOnlyShippedNetworksThatMissTheirBars)
{
    for (const auto& [name, figures] : belowBarRecord())
    {
        const auto* spec = findNetwork (name);
        ASSERT_NE (spec, nullptr) << name;
        EXPECT_TRUE (juce::File (VESMOR_SOURCE_DIR "/resources/" + name + ".json").existsAsFile()) << name;
        EXPECT_GT (shortfall (figures, barsFor (*spec)), 1.0) << name << " meets its bars: it belongs in resources/ without a record";
    }
}

TEST (BelowBarRecord, ReadsBackWhatItWrites)
{
    BelowBarRecord record;
    record["R5A6_96N"] = { { 0.01234, 0.05678, 0.2 }, 3.25, true, -0.4321 };
    record["S_R5_C_44"] = { { 0.001, 0.02, 0.034 }, 0.1, false, 0.0 };
    const auto file = juce::File::createTempFile ("json");
    writeBelowBarRecord (record, file.getFullPathName().toStdString());
    const auto back = readBelowBarRecord (file.getFullPathName().toStdString());
    file.deleteFile();

    ASSERT_EQ (back.size(), 2u);
    const auto& r = back.at ("R5A6_96N");
    EXPECT_EQ (r.esr[1], 0.05678);
    EXPECT_EQ (r.staticWorstDb, 3.25);
    EXPECT_TRUE (r.hasRelease);
    EXPECT_EQ (r.releaseError, -0.4321);
    EXPECT_FALSE (back.at ("S_R5_C_44").hasRelease);

    // The bank's bars: 20 times the ESR bar is the worst of the three.
    const auto& spec = *findNetwork ("R5A6_96N");
    EXPECT_DOUBLE_EQ (shortfall (r, barsFor (spec)), 20.0);
    EXPECT_TRUE (readBelowBarRecord ("/nonexistent/below-bar.json").empty());
}

TEST (BelowBarRecord, CloserMeansASmallerShortfallOrTheSameOneMissedByLessInAll)
{
    const Bars bars = barsFor (*findNetwork ("R4A3_96N"));
    // A network with its worst ESR, static error (dB) and release error (share).
    auto figures = [] (double esr, double staticDb, double release) {
        RecordedFigures f;
        f.esr[2] = esr;
        f.staticWorstDb = staticDb;
        f.hasRelease = true;
        f.releaseError = release;
        return f;
    };
    const RecordedFigures current = figures (0.01102, 0.579, -0.1131); // shortfall 1.158
    const struct
    {
        RecordedFigures candidate;
        bool closer;
    } cases[] = {
        { figures (0.01102, 0.55, -0.1131), true },    // a smaller shortfall
        { figures (0.005, 0.60, -0.01), false },       // a larger one, however good the rest
        { figures (0.00828, 0.580, -0.031), true },    // the same shortfall, less missed in all
        { figures (0.01150, 0.585, -0.1131), false },  // the same shortfall, more missed in all
        { current, false },                            // the same network
    };
    for (const auto& c : cases)
        EXPECT_EQ (closerToBars (c.candidate, current, bars), c.closer)
            << c.candidate.esr[2] << " " << c.candidate.staticWorstDb << " " << c.candidate.releaseError;
}
