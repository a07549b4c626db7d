#include "NetworkBankTestSupport.h"
#include "tools/network-bank/Evaluation.h"
#include "tools/network-bank/NetworkFile.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

using namespace networkbank;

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
