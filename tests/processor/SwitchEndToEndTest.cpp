#include "ProcessorTestAccess.h"
#include "host/OfflineRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// RMS of one channel over [start, start + length).
float rmsOf (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return buffer.getRMSLevel (0, start, length);
}

// The largest sample-to-sample step in [start, end), relative to the largest step a sine
// of the given frequency can make at the output's local peak level (the surrounding
// blocks): above 1 only where something jumps.
float worstStepRatio (const juce::AudioBuffer<float>& buffer, int start, int end, int block, double frequency, double rate)
{
    const float sineStep = 2.0f * static_cast<float> (std::sin (juce::MathConstants<double>::pi * frequency / rate));
    float worst = 0.0f;
    for (int n = std::max (1, start); n < end; ++n)
    {
        const int from = std::max (0, n - block), to = std::min (buffer.getNumSamples(), n + block);
        const float localPeak = buffer.getMagnitude (0, from, to - from);
        const float step = std::abs (buffer.getSample (0, n) - buffer.getSample (0, n - 1));
        if (localPeak > 0.0f)
            worst = std::max (worst, step / (localPeak * sineStep));
    }
    return worst;
}
} // namespace

// A Ratio or Decay Time change while audio plays: the processed signal fades out over four
// blocks, stays silent for four while the new pair starts, and fades back in over four,
// without a click.
TEST (SwitchEndToEnd, ChangeWhilePlayingFadesOutSwapsAndFadesIn)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    for (const auto* parameter : { "RatioKnob", "DecayKnob" })
    {
        SCOPED_TRACE (parameter);
        HeadlessHost host (makeProcessor());

        // A steady tone, so that any jump beyond its own slope stands out, with four whole
        // periods in every block, so that a block's RMS does not depend on the tone's phase.
        constexpr double tone = 4.0 * rate / block;
        juce::AudioBuffer<float> input (2, block * 60);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < input.getNumSamples(); ++n)
                input.setSample (c, n, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * float (tone) * float (n) / float (rate)));

        RenderSettings settings;
        settings.blockSizes = { block };
        settings.compensateLatency = false;
        const int changeBlock = 30;
        settings.automation.push_back ({ changeBlock * block / rate, parameter, 4.0f });

        const auto result = renderOffline (host, input, rate, settings);
        const auto& out = result.output;

        const float before = rmsOf (out, (changeBlock - 2) * block, block);
        ASSERT_GT (before, 0.01f);

        // Blocks of the sequence: four fading out, four silent (the swap in the first of them), four fading in.
        float previous = before;
        for (int b = 0; b < 4; ++b)
        {
            const float level = rmsOf (out, (changeBlock + b) * block, block);
            EXPECT_LT (level, previous) << "fade-out block " << b;
            previous = level;
        }
        for (int b = 4; b < 8; ++b)
            EXPECT_EQ (rmsOf (out, (changeBlock + b) * block, block), 0.0f) << "silent block " << b;
        previous = 0.0f;
        for (int b = 8; b < 12; ++b)
        {
            const float level = rmsOf (out, (changeBlock + b) * block, block);
            EXPECT_GT (level, previous) << "fade-in block " << b;
            previous = level;
        }
        // Settled again: the make-up gain of the new setting has ramped in by then, and the new
        // network, which starts from its cleared state, has settled on the tone (a network
        // takes up to a tenth of a second where the reference takes its attack time).
        const float after = rmsOf (out, (changeBlock + 22) * block, block);
        EXPECT_GT (after, 0.01f);
        EXPECT_NEAR (rmsOf (out, (changeBlock + 26) * block, block), after, after * 0.02f);

        // No click: across the whole switch no step is larger than the signal itself makes
        // before the change at the level around it (a network's colour steepens the tone).
        const float own = std::max (1.0f, worstStepRatio (out, (changeBlock - 10) * block, changeBlock * block, block, tone, rate));
        EXPECT_LE (worstStepRatio (out, changeBlock * block, (changeBlock + 16) * block, block, tone, rate), 1.05f * own);
    }
}
