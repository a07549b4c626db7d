/*
 * Checks the figures and the picture made from a render, using sines whose levels are known in
 * advance: amplitude A gives a peak of A and an RMS of A / √2. The render results are filled in by
 * hand, so no processor runs here. The plot is judged by its size and by counting pixels of
 * certain colours.
 */
#include "host/RenderReport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The frequency is relative to the sample rate: 0.01 means 100 samples per cycle. The channels are
// identical.
juce::AudioBuffer<float> sine (int channels, int length, float amplitude, double cyclesPerSample)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample (c, n, amplitude * float (std::sin (2.0 * juce::MathConstants<double>::pi * cyclesPerSample * n)));
    return buffer;
}

template <typename Predicate>
int countPixels (const juce::Image& image, Predicate matches)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (matches (image.getPixelAt (x, y)))
                ++count;
    return count;
}
} // namespace

TEST (RenderReport, LevelsPerChannelAndTogether)
{
    auto buffer = sine (2, 48000, 0.5f, 0.01);
    buffer.applyGain (1, 0, 48000, 0.5f);
    const auto levels = measureLevels (buffer);
    ASSERT_EQ (levels.size(), 3u);
    EXPECT_NEAR (levels[0].peak, 0.5, 1e-6);
    EXPECT_NEAR (levels[0].rms, 0.5 / std::sqrt (2.0), 1e-5);
    EXPECT_NEAR (levels[1].peak, 0.25, 1e-6);
    EXPECT_NEAR (levels[2].peak, 0.5, 1e-6);
    // The joint RMS averages squares, not RMS values: 0.5² / 2 = 0.125 and 0.25² / 2 = 0.03125
    // average to 0.078125, whose root is about 0.2795.
    EXPECT_NEAR (levels[2].rms, std::sqrt ((0.125 + 0.03125) / 2.0), 1e-5);

    EXPECT_NEAR (toDecibels (0.5), -6.0206, 1e-4);
    EXPECT_EQ (toDecibels (0.0), -100.0);
    // This would be -180 dB, but the scale stops at -100, as it does for 0.
    EXPECT_EQ (toDecibels (1.0e-9), -100.0);

    // A buffer without samples must give 0, not the result of a division by zero.
    const auto silent = measureLevels (juce::AudioBuffer<float> (1, 0));
    EXPECT_EQ (silent.back().rms, 0.0);
}

TEST (RenderReport, LevelSeriesStaysInsideTheBuffer)
{
    // A steady sine gives its own level in every column, whether columns are longer or
    // shorter than the 50 ms window and at both ends.
    const auto tone = sine (2, 9600, 0.5f, 0.05);
    // At 48 kHz the window is 2400 samples. Three columns are 3200 samples each, 100 columns are
    // 96, and 9600 columns are a single sample.
    for (const int columns : { 3, 100, 9600 })
    {
        SCOPED_TRACE (columns);
        const auto series = levelSeries (tone, columns, 48000.0);
        ASSERT_EQ (series.size(), size_t (columns));
        for (const double dB : series)
            ASSERT_NEAR (dB, -9.03, 0.05);
    }
}

TEST (RenderReport, GainReductionIsWeightedByBlockLengthAndPlacedOnTheInputsTimeline)
{
    RenderResult result;
    result.latencySamples = 100;
    result.blocks = { { 0, 300, 1.0f }, { 300, 300, 0.5f }, { 600, 100, 0.25f } };
    const auto summary = summariseGainReduction (result, 1000.0);
    // Weighting gives 475 / 700, about 0.679; a plain average of the three blocks would be 0.583.
    EXPECT_NEAR (summary.mean, (300.0 + 150.0 + 25.0) / 700.0, 1e-9);
    EXPECT_FLOAT_EQ (float (summary.lowest), 0.25f);
    // The lowest block starts at sample 600. Less the latency of 100 that is sample 500, or 0.5 s
    // at 1000 Hz.
    EXPECT_DOUBLE_EQ (summary.lowestSeconds, 0.5);

    // Without blocks the mean is 1, which stands for no reduction.
    EXPECT_EQ (summariseGainReduction ({}, 1000.0).mean, 1.0);
}

TEST (RenderReport, PlotShowsInputOutputAndGainReduction)
{
    const auto input = sine (2, 20000, 0.8f, 0.003);
    RenderResult result;
    result.output = sine (2, 20000, 0.3f, 0.003);
    for (int start = 0; start < 20000; start += 512)
        result.blocks.push_back ({ start, std::min (512, 20000 - start), start < 10000 ? 1.0f : 0.4f });

    const auto image = drawRenderPlot (input, result, 48000.0, { "title", "settings" }, 800, 600);
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_EQ (image.getHeight(), 600);

    // Each of the three traces leaves pixels of its own colour.
    EXPECT_GT (countPixels (image, [] (juce::Colour p) { return p == juce::Colour (0xffa7abb0); }), 1000);
    EXPECT_GT (countPixels (image, [] (juce::Colour p) { return p.getBlue() > 150 && p.getRed() < 120; }), 1000);
    EXPECT_GT (countPixels (image, [] (juce::Colour p) { return p.getRed() > 170 && p.getGreen() < 120 && p.getBlue() < 90; }), 300);

    // An empty input still gives a picture.
    EXPECT_TRUE (drawRenderPlot (juce::AudioBuffer<float> (2, 0), {}, 48000.0, {}, 400, 300).isValid());
}
