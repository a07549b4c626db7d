// Every network that exists in resources/ must meet its bars on a short excerpt of the
// evaluation. Bank networks: ESR at most 1 % at each drive, static curve within 0.5 dB,
// release time within 15 %; the others: ESR at most 3 %. A network not yet trained is
// skipped, not failed.

#include "tools/network-bank/Evaluation.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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

class TrainedNetwork : public ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P (TrainedNetwork, MeetsItsBars)
{
    const auto& spec = *findNetwork (GetParam());
    const juce::File file (VESMOR_SOURCE_DIR "/resources/" + GetParam() + ".json");
    if (! file.existsAsFile())
        GTEST_SKIP() << GetParam() << ".json has not been trained yet";

    const auto f = evaluateNetwork (spec, file.loadFileAsString().toStdString(), EvaluationOptions::quick());
    const Bars bars = barsFor (spec);
    for (int d = 0; d < 3; ++d)
        EXPECT_LE (f.esr[d], bars.esr) << "ESR at drive " << evaluationDrives[d];
    if (! bars.checkStaticAndRelease)
        return;
    EXPECT_LE (f.staticWorstDb, bars.staticDb) << "static curve, worst at " << f.staticWorstAtDb << " dBFS";
    if (f.hasRelease)
    {
        EXPECT_LE (std::abs (f.releaseError), bars.releaseShare)
            << "release " << f.releaseNetwork << " s against " << f.releaseReference << " s";
    }
}

INSTANTIATE_TEST_SUITE_P (Resources, TrainedNetwork, ::testing::ValuesIn (networkNames()),
                          [] (const auto& info) { return info.param; });
