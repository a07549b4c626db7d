#pragma once

// What the render tool tells about a rendering: levels of the input and output, the
// gain-reduction value over time, and a picture of all three.

#include "host/OfflineRender.h"

#include <juce_graphics/juce_graphics.h>

// dBFS of a linear level, with a floor of -100 dB.
double toDecibels (double linear);

struct ChannelLevels
{
    double peak = 0.0; // linear
    double rms = 0.0;  // linear
};

// Peak and RMS of every channel, and of all channels together as the last entry.
std::vector<ChannelLevels> measureLevels (const juce::AudioBuffer<float>& buffer);

struct GainReductionSummary
{
    double mean = 1.0;         // average of the published value over the blocks, 1 = none
    double lowest = 1.0;       // its lowest value
    double lowestSeconds = 0.0; // where on the input's timeline
};

GainReductionSummary summariseGainReduction (const RenderResult& result, double sampleRate);

// The RMS level in dBFS of all channels together, one value per plot column: over the
// column's samples, or over 50 ms around its centre when the column is shorter.
std::vector<double> levelSeries (const juce::AudioBuffer<float>& buffer, int columns, double sampleRate);

struct PlotText
{
    juce::String title;
    juce::String subtitle;
};

// Input and output waveforms, their short-term RMS levels in dBFS and the published
// gain-reduction value against time, width × height pixels.
juce::Image drawRenderPlot (const juce::AudioBuffer<float>& input,
                            const RenderResult& result,
                            double sampleRate,
                            const PlotText& text,
                            int width = 1600,
                            int height = 1000);
