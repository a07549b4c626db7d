#include "NetworkBankTestSupport.h"
#include "tools/network-bank/Evaluation.h"
#include "tools/network-bank/NetworkFile.h"
#include "tools/network-bank/Signals.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <juce_graphics/juce_graphics.h>

using namespace networkbank;

namespace
{
// A published network file's text; empty when it is not in resources/.
std::string publishedText (const std::string& name)
{
    const juce::File file (VESMOR_SOURCE_DIR "/resources/" + name + ".json");
    return file.existsAsFile() ? file.loadFileAsString().toStdString() : std::string();
}
} // namespace

TEST (Evaluation, AnUntrainedNetworkMissesEveryBar)
{
    // Zero weights pass the input through unchanged: no level gain, no compression.
    const auto& spec = *findNetwork ("R4A2_44N");
    const auto figures = evaluateNetwork (spec, networkFileText (NetworkWeights {}), EvaluationOptions::quick());

    EXPECT_GT (figures.worstEsr(), 0.5);
    EXPECT_FALSE (figures.passesEsr);
    EXPECT_GT (figures.staticWorstDb, 10.0);
    EXPECT_FALSE (figures.passesStatic);
    ASSERT_TRUE (figures.hasRelease);
    EXPECT_GT (figures.releaseReference, 0.3 * spec.release());
    EXPECT_LT (figures.releaseReference, 1.2 * spec.release());
    EXPECT_FALSE (figures.passesRelease);
    EXPECT_FALSE (figures.passes());
}

TEST (Evaluation, OtherNetworksAreHeldToTheirEsrBarOnly)
{
    const auto& spec = *findNetwork ("S_R1_C_48");
    EXPECT_EQ (barsFor (spec).esr, 0.03);
    EXPECT_FALSE (barsFor (spec).checkStaticAndRelease);

    const auto figures = evaluateNetwork (spec, networkFileText (NetworkWeights {}), EvaluationOptions::quick());
    EXPECT_FALSE (figures.hasRelease) << "1:1 has no gain reduction to recover";
    EXPECT_TRUE (figures.passesStatic);
    EXPECT_TRUE (figures.passesRelease);
    EXPECT_FALSE (figures.passesEsr);
}

TEST (Evaluation, WritesTheTableAndSheets)
{
    const auto& spec = *findNetwork ("R2A1_96N");
    auto options = EvaluationOptions::quick();
    options.keepCurves = true;
    const auto figures = evaluateNetwork (spec, networkFileText (NetworkWeights {}), options);
    ASSERT_FALSE (figures.staticCurve.x.empty());
    ASSERT_FALSE (figures.stepResponse.x.empty());

    const auto folder = networkbank_testing::scratchFolder ("report");
    const auto table = folder.getChildFile ("figures.md"), sheet = folder.getChildFile ("sheet.png");
    writeFiguresTable ({ figures }, table.getFullPathName().toStdString());
    writeSheet ({ NetworkFigures {}, figures }, "test sheet", sheet.getFullPathName().toStdString());

    const auto text = table.loadFileAsString();
    EXPECT_TRUE (text.contains ("| R2A1_96N |"));
    EXPECT_TRUE (text.contains ("**no**"));
    const auto image = juce::ImageFileFormat::loadFrom (sheet);
    EXPECT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 1000);
}

TEST (Evaluation, TheQuickCheckMeasuresWhatPublishingMeasured)
{
    // CI holds the bank to its bars with the quick options; a published network near a bar
    // must get the same figures there as when it was published.
    const auto& spec = *findNetwork ("R2A2_44N");
    const auto text = publishedText (spec.name);
    ASSERT_FALSE (text.empty());

    auto quickOptions = EvaluationOptions::quick();
    quickOptions.keepCurves = true;
    const auto quick = evaluateNetwork (spec, text, quickOptions);
    const auto full = evaluateNetwork (spec, text, EvaluationOptions::full());

    for (int d = 0; d < 3; ++d)
        EXPECT_EQ (quick.esr[d], full.esr[d]);
    EXPECT_EQ (quick.releaseNetwork, full.releaseNetwork);
    EXPECT_EQ (quick.releaseReference, full.releaseReference);

    // The coarser staircase reaches a level from another one; at the lowest levels the
    // network is still settling after the hold, by a few hundredths of a decibel.
    constexpr double settling = 0.05;
    ASSERT_GT (quick.staticCurve.x.size(), 20u);
    for (size_t i = 0; i < quick.staticCurve.x.size(); ++i)
    {
        const auto at = std::find (full.staticCurve.x.begin(), full.staticCurve.x.end(), quick.staticCurve.x[i]);
        ASSERT_NE (at, full.staticCurve.x.end()) << quick.staticCurve.x[i] << " dBFS is not on the full curve";
        const auto j = size_t (at - full.staticCurve.x.begin());
        EXPECT_NEAR (quick.staticCurve.network[i], full.staticCurve.network[j], settling) << "at " << quick.staticCurve.x[i] << " dBFS";
        EXPECT_NEAR (quick.staticCurve.reference[i], full.staticCurve.reference[j], settling) << "at " << quick.staticCurve.x[i] << " dBFS";
    }
    EXPECT_LE (quick.staticWorstDb, full.staticWorstDb + settling);
}

TEST (Evaluation, TheStaticCurveIsASteadyState)
{
    // The bar holds a network's steady-state gain to the reference's: the lead and holds
    // must outlast its settling. R2A4_48N takes the longest of the published networks to
    // reach its gain on a quiet tone after a reset; from rest, with the earlier 0.2 s
    // steps, its lowest step read 2.85 dB off.
    const auto& spec = *findNetwork ("R2A4_48N");
    const auto text = publishedText (spec.name);
    ASSERT_FALSE (text.empty());

    auto options = EvaluationOptions::quick();
    options.keepCurves = true;
    auto longer = options;
    longer.staticLeadSeconds *= 2.0;
    longer.staticHoldSeconds *= 2.0;
    const auto measured = evaluateNetwork (spec, text, options);
    const auto settled = evaluateNetwork (spec, text, longer);

    ASSERT_EQ (measured.staticCurve.x, settled.staticCurve.x);
    for (size_t i = 0; i < measured.staticCurve.x.size(); ++i)
        EXPECT_NEAR (measured.staticCurve.network[i], settled.staticCurve.network[i], 0.05)
            << "at " << measured.staticCurve.x[i] << " dBFS";
}

TEST (Evaluation, MeasuresTheReleaseOfAKnownGainCurve)
{
    // A tone 20 dB down after the drop, through a gain that starts 10 dB down and recovers
    // along the curve given; the measured time is when 63 % of the 10 dB has come back.
    constexpr double rate = 48000.0, tau = 0.2;
    const int lead = 48012, tail = 96000; // the drop a quarter period into the tone: at its peak
    const auto input = makeToneStep (rate, -10.0, lead, -30.0, tail);

    struct Case
    {
        const char* name;
        double (*gainDbAfter) (double seconds);
        double expectedLow, expectedHigh;
    };
    const Case cases[] = {
        { "exponential recovery", [] (double t) { return -10.0 * std::exp (-t / tau); }, 0.98 * tau, 1.02 * tau },
        // Most of the gain back at once: recovered in the first measuring window, never
        // before the drop.
        { "jump past the target", [] (double t) { return -3.0 * std::exp (-t / tau); }, 0.0, 0.011 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> output (input.size());
        for (size_t n = 0; n < input.size(); ++n)
        {
            const double t = (double (n) - lead) / rate;
            const double db = n < size_t (lead) ? -10.0 : c.gainDbAfter (t);
            output[n] = float (input[n] * std::pow (10.0, db / 20.0));
        }
        const auto measured = measureRelease (input, output, size_t (lead), rate, 1.0);
        EXPECT_GE (measured.releaseSeconds, c.expectedLow) << c.name << " " << measured.releaseSeconds;
        EXPECT_LE (measured.releaseSeconds, c.expectedHigh) << c.name << " " << measured.releaseSeconds;
        EXPECT_FALSE (measured.gains.empty()) << c.name;
    }
}
