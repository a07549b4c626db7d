/*
 * Measures a finished rendering and draws it as a picture. The measuring functions reduce sample
 * buffers and the block list to peaks, RMS values and a gain reduction summary. drawRenderPlot
 * divides the image into three panels on a common time axis and hands each to its own drawing
 * function. The waveform and level panels map pixel columns to samples through columnRange, while
 * the gain reduction panel places whole blocks by their start, moved back by the latency. The
 * input's length sets the time scale throughout, so the output must hold at least as many samples.
 */
#include "host/RenderReport.h"

#include <algorithm>
#include <cmath>

// A level of 0.5 gives about -6.02 dB. Zero, negative and NaN input fail the comparison and give
// the floor, so log10 sees positive values only.
double toDecibels (double linear)
{
    return linear > 0.0 ? std::max (-100.0, 20.0 * std::log10 (linear)) : -100.0;
}

std::vector<ChannelLevels> measureLevels (const juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int length = buffer.getNumSamples();
    // One entry more than there are channels: the last one collects the values of all channels
    // together.
    std::vector<ChannelLevels> levels (static_cast<size_t> (channels) + 1);
    double allSquares = 0.0;

    for (int c = 0; c < channels; ++c)
    {
        const float* x = buffer.getReadPointer (c);
        double squares = 0.0;
        float peak = 0.0f;
        for (int n = 0; n < length; ++n)
        {
            squares += double (x[n]) * double (x[n]);
            peak = std::max (peak, std::abs (x[n]));
        }

        auto& level = levels[static_cast<size_t> (c)];
        level.peak = peak;
        level.rms = length > 0 ? std::sqrt (squares / length) : 0.0;
        levels.back().peak = std::max (levels.back().peak, level.peak);
        // The joint RMS comes from the summed squares, not from averaging the channels' RMS
        // values: channels at 1 and 0 give sqrt(0.5), about 0.707, where an average would say 0.5.
        allSquares += squares;
    }

    const double count = double (length) * channels;
    levels.back().rms = count > 0.0 ? std::sqrt (allSquares / count) : 0.0;
    return levels;
}

// Without blocks the summary keeps its defaults, which mean no reduction.
GainReductionSummary summariseGainReduction (const RenderResult& result, double sampleRate)
{
    GainReductionSummary summary;
    if (result.blocks.empty())
        return summary;

    double weighted = 0.0;
    double samples = 0.0;
    for (const auto& block : result.blocks)
    {
        // Weighted by length, so a short last block counts for less: 512 samples at 0.5 and 256 at
        // 1 give 512 / 768, about 0.667, not 0.75.
        weighted += double (block.gainReduction) * block.length;
        samples += block.length;
        // The strict comparison keeps the first of several equal lows. The search starts from 1,
        // so values of 1 or more leave the lowest value and its time untouched.
        if (block.gainReduction < summary.lowest)
        {
            summary.lowest = block.gainReduction;
            // The latency moves the block back on the timeline: a start of 1024 with a latency of
            // 64 at 48000 Hz gives 960 / 48000 = 0.02 s. Blocks that would begin before zero are
            // reported at zero.
            summary.lowestSeconds = double (std::max<juce::int64> (0, block.start - result.latencySamples)) / sampleRate;
        }
    }
    summary.mean = weighted / samples;
    return summary;
}

namespace
{
// Colours are ARGB with full alpha. The curves and the legend take them from here, so they stay
// matched.
const juce::Colour background { 0xfffbfbfa };
const juce::Colour gridColour { 0xffdcdcd8 };
const juce::Colour textColour { 0xff26282b };
const juce::Colour inputColour { 0xffa7abb0 };
const juce::Colour outputColour { 0xff1a66c9 };
const juce::Colour reductionColour { 0xffcf3a1e };

// The sample range that plot column x of `columns` covers.
juce::Range<juce::int64> columnRange (int x, int columns, juce::int64 length)
{
    // Neighbouring columns meet without gaps: 10 samples in 4 columns give [0, 2), [2, 5), [5, 7)
    // and [7, 10). With fewer samples than columns the range is stretched to one sample, so
    // several columns show the same one. The multiplication runs in 64 bits, which long files
    // need.
    return { length * x / columns, std::max (length * (x + 1) / columns, length * x / columns + 1) };
}

void drawFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label)
{
    g.setColour (gridColour);
    g.drawRect (area, 1.0f);
    g.setColour (textColour);
    g.setFont (15.0f);
    g.drawText (label, area.withHeight (20.0f).translated (6.0f, 2.0f), juce::Justification::centredLeft);
}

// Needs a length above zero, which drawRenderPlot checks, because columnRange yields at least one
// sample to read even for an empty buffer.
void drawWaveforms (juce::Graphics& g, juce::Rectangle<float> area,
                    const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    const int columns = static_cast<int> (area.getWidth());
    const auto length = static_cast<juce::int64> (input.getNumSamples());

    // Starts at full scale, so quiet material keeps its true height. A peak of 2 halves the
    // drawing, and the lines for -1 and 1 move inwards with it. Both buffers share the scale and
    // stay comparable.
    float scale = 1.0f;
    for (const auto* buffer : { &input, &output })
        for (int c = 0; c < buffer->getNumChannels(); ++c)
            scale = std::max (scale, buffer->getMagnitude (c, 0, buffer->getNumSamples()));

    const auto yOf = [&] (float v) { return area.getCentreY() - v / scale * area.getHeight() * 0.5f; };

    g.setColour (gridColour);
    for (float v : { -1.0f, 0.0f, 1.0f })
        g.drawHorizontalLine (juce::roundToInt (yOf (v)), area.getX(), area.getRight());

    for (const auto* buffer : { &input, &output })
    {
        // The output is drawn second and partly transparent, so the input shows through.
        g.setColour (buffer == &input ? inputColour : outputColour.withAlpha (0.75f));
        for (int x = 0; x < columns; ++x)
        {
            const auto range = columnRange (x, columns, length);
            // Starting from zero ties each column's line to the centre line and merges the
            // channels into one envelope.
            float low = 0.0f, high = 0.0f;
            for (int c = 0; c < buffer->getNumChannels(); ++c)
            {
                const auto minMax = juce::FloatVectorOperations::findMinAndMax (
                    buffer->getReadPointer (c, static_cast<int> (range.getStart())), static_cast<int> (range.getLength()));
                low = std::min (low, minMax.getStart());
                high = std::max (high, minMax.getEnd());
            }
            // Pixel y grows downwards, so the high value is the line's top. At least one pixel is
            // drawn, which keeps silence visible.
            g.drawVerticalLine (static_cast<int> (area.getX()) + x, yOf (high), std::max (yOf (low), yOf (high) + 1.0f));
        }
    }
}

} // namespace

std::vector<double> levelSeries (const juce::AudioBuffer<float>& buffer, int columns, double sampleRate)
{
    const auto length = static_cast<juce::int64> (buffer.getNumSamples());
    const auto window = std::max<juce::int64> (1, static_cast<juce::int64> (0.05 * sampleRate));
    std::vector<double> series (static_cast<size_t> (columns), -100.0);

    for (int x = 0; x < columns; ++x)
    {
        auto range = columnRange (x, columns, length);
        // A window shorter than 50 ms would follow the waveform instead of its level. At 48000 Hz
        // the window is 2400 samples: column [0, 100) has its centre at 50, asks for [-1150, 1250)
        // and is shifted to [0, 2400). A buffer shorter than the window is used whole.
        if (range.getLength() < window)
        {
            const auto centre = range.getStart() + range.getLength() / 2;
            range = juce::Range<juce::int64> (0, length)
                        .constrainRange (juce::Range<juce::int64> (centre - window / 2, centre - window / 2 + window));
        }

        double squares = 0.0;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const float* samples = buffer.getReadPointer (c);
            for (auto n = range.getStart(); n < range.getEnd(); ++n)
                squares += double (samples[n]) * double (samples[n]);
        }
        const double count = double (range.getLength()) * buffer.getNumChannels();
        series[static_cast<size_t> (x)] = toDecibels (count > 0.0 ? std::sqrt (squares / count) : 0.0);
    }
    return series;
}

namespace
{
void drawLevels (juce::Graphics& g, juce::Rectangle<float> area,
                 const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate)
{
    const int columns = static_cast<int> (area.getWidth());
    constexpr double top = 6.0, bottom = -66.0;
    // Levels are clamped to the panel's 72 dB span, so silence at -100 runs along the bottom edge.
    // A level of -30 gives (6 + 30) / 72 = 0.5, the middle of the panel.
    const auto yOf = [&] (double dB)
    { return area.getY() + float ((top - juce::jlimit (bottom, top, dB)) / (top - bottom)) * area.getHeight(); };

    g.setFont (13.0f);
    for (double dB = 0.0; dB >= bottom; dB -= 12.0)
    {
        const float y = yOf (dB);
        g.setColour (gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (textColour);
        // Labels end 6 pixels left of the panel, in the margin that drawRenderPlot sets aside.
        g.drawText (juce::String (juce::roundToInt (dB)) + " dB", juce::Rectangle<float> (area.getX() - 70.0f, y - 8.0f, 64.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    for (const auto* buffer : { &input, &output })
    {
        const auto series = levelSeries (*buffer, columns, sampleRate);
        juce::Path path;
        for (int x = 0; x < columns; ++x)
        {
            const juce::Point<float> point (area.getX() + float (x), yOf (series[static_cast<size_t> (x)]));
            if (x == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }
        g.setColour (buffer == &input ? inputColour : outputColour);
        g.strokePath (path, juce::PathStrokeType (1.6f));
    }
}

// Draws a staircase, one level step per block, since the value is known once per block. A value of
// 1 lies at the top edge and 0 at the bottom.
void drawGainReduction (juce::Graphics& g, juce::Rectangle<float> area, const RenderResult& result, juce::int64 length)
{
    const auto yOf = [&] (double v) { return area.getBottom() - float (juce::jlimit (0.0, 1.0, v)) * area.getHeight(); };
    const auto xOf = [&] (juce::int64 sample)
    { return area.getX() + float (double (juce::jlimit<juce::int64> (0, length, sample)) / double (std::max<juce::int64> (1, length))) * area.getWidth(); };

    g.setFont (13.0f);
    for (double v : { 0.0, 0.25, 0.5, 0.75, 1.0 })
    {
        const float y = yOf (v);
        g.setColour (gridColour);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (textColour);
        g.drawText (juce::String (v, 2), juce::Rectangle<float> (area.getX() - 70.0f, y - 8.0f, 64.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    juce::Path path;
    bool started = false;
    for (const auto& block : result.blocks)
    {
        const auto start = block.start - result.latencySamples;
        // Blocks wholly outside the input's time span are left out. With a latency of 100, block
        // [0, 64) ends at -36 and is skipped, while [64, 128) becomes [-36, 28) and xOf trims it
        // to start at 0. A skipped value that is not finite leaves a gap, which the next lineTo
        // bridges.
        if (start + block.length <= 0 || start >= length || ! std::isfinite (block.gainReduction))
            continue;

        const float y = yOf (block.gainReduction);
        if (! started)
            path.startNewSubPath (xOf (start), y);
        else
            path.lineTo (xOf (start), y);
        path.lineTo (xOf (start + block.length), y);
        started = true;
    }
    g.setColour (reductionColour);
    g.strokePath (path, juce::PathStrokeType (1.6f));
}

// Vertical grid lines over every panel, with their times under the last one.
void drawTimeAxis (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& panels, juce::int64 length, double sampleRate)
{
    const auto area = panels.back();
    const double seconds = double (length) / sampleRate;
    double step = 0.001;
    for (double candidate : { 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0 })
    {
        // Takes the smallest step that makes at most 12 intervals: 30 s needs 15 steps of 2 s, so
        // it gets 5 s. If none fits, the last candidate, 600 s, stays.
        step = candidate;
        if (seconds / candidate <= 12.0)
            break;
    }

    g.setFont (13.0f);
    // The small allowance keeps the last line when repeated adding has carried t slightly past the
    // end.
    for (double t = 0.0; t <= seconds + 1.0e-9; t += step)
    {
        const float x = area.getX() + float (t / std::max (seconds, 1.0e-9)) * area.getWidth();
        g.setColour (gridColour.withAlpha (0.6f));
        for (const auto& panel : panels)
            g.drawVerticalLine (juce::roundToInt (x), panel.getY(), panel.getBottom());
        g.setColour (textColour);
        // Enough decimals to tell neighbouring labels apart: a step of 0.05 gets two, 0.002 gets
        // three.
        const int decimals = step >= 1.0 ? 0 : (step >= 0.1 ? 1 : (step >= 0.01 ? 2 : 3));
        g.drawText (juce::String (t, decimals) + " s", juce::Rectangle<float> (x - 40.0f, area.getBottom() + 4.0f, 80.0f, 16.0f),
                    juce::Justification::centred);
    }
}

void drawLegend (juce::Graphics& g, juce::Rectangle<float> area)
{
    const std::pair<juce::Colour, const char*> entries[] = {
        { inputColour, "input" }, { outputColour, "output" }, { reductionColour, "gain reduction (1 = none)" }
    };

    const juce::Font font (14.0f);
    g.setFont (font);
    float width = 0.0f;
    // The total width is needed first to align the legend right. These spacings must match the
    // advance at the end of the drawing loop.
    for (const auto& entry : entries)
        width += 28.0f + font.getStringWidthFloat (entry.second) + 24.0f;

    float x = area.getRight() - width;
    for (const auto& [colour, name] : entries)
    {
        g.setColour (colour);
        g.fillRect (x, area.getCentreY() - 2.0f, 22.0f, 4.0f);
        g.setColour (textColour);
        const float textWidth = font.getStringWidthFloat (name);
        g.drawText (name, juce::Rectangle<float> (x + 28.0f, area.getY(), textWidth + 4.0f, area.getHeight()), juce::Justification::centredLeft);
        x += 28.0f + textWidth + 24.0f;
    }
}
} // namespace

juce::Image drawRenderPlot (const juce::AudioBuffer<float>& input,
                            const RenderResult& result,
                            double sampleRate,
                            const PlotText& text,
                            int width,
                            int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // The removeFrom calls cut strips off the area, so their order is the layout. At a height of
    // 1000, 840 pixels remain for the panels: 319.2 for waveforms, 310.8 for levels and the
    // remaining 210 for gain reduction.
    auto area = juce::Rectangle<float> (0.0f, 0.0f, float (width), float (height)).reduced (24.0f, 16.0f);
    auto header = area.removeFromTop (52.0f);
    g.setColour (textColour);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawText (text.title, header.removeFromTop (28.0f), juce::Justification::centredLeft);
    g.setFont (14.0f);
    g.drawText (text.subtitle, header, juce::Justification::centredLeft, true);
    drawLegend (g, area.removeFromTop (24.0f));

    // Room for the value labels on the left and the time labels below, which the panel functions
    // draw outside their own areas.
    area.removeFromLeft (66.0f);
    area.removeFromBottom (24.0f);
    const float gap = 14.0f;
    const float usable = area.getHeight() - 2.0f * gap;
    auto waveArea = area.removeFromTop (usable * 0.38f);
    area.removeFromTop (gap);
    auto levelArea = area.removeFromTop (usable * 0.37f);
    area.removeFromTop (gap);
    auto reductionArea = area;

    const auto length = static_cast<juce::int64> (input.getNumSamples());
    // An empty input gets its titles, legend and empty frames, but no curves or axes.
    if (length > 0)
    {
        // The time grid goes first so that the curves lie on top of it.
        drawTimeAxis (g, { waveArea, levelArea, reductionArea }, length, sampleRate);
        drawWaveforms (g, waveArea, input, result.output);
        drawLevels (g, levelArea, input, result.output, sampleRate);
        drawGainReduction (g, reductionArea, result, length);
    }

    drawFrame (g, waveArea, "waveform");
    drawFrame (g, levelArea, "RMS level, 50 ms, dBFS");
    drawFrame (g, reductionArea, "gain reduction");
    return image;
}
