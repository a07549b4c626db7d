#pragma once

// One LED level meter: a peak bar and an RMS bar drawn from the same LED strip, and a
// clip lamp behind them that a 120 Hz timer lights while either level is over its limit.
// The meter draws nothing itself; its three children do.

#include "editor/FilmStripComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class MeterComponent : public juce::Component,
                       public juce::Timer
{
public:
    // levels[0] is the channel's peak envelope and levels[1] its RMS level, both linear;
    // they must outlive the meter.
    explicit MeterComponent (const std::atomic<float>* levels);

    // The same meter on other images: a 141-frame LED strip and a lamp.
    MeterComponent (const std::atomic<float>* levels, juce::Image ledStrip, juce::Image lampImage);

    ~MeterComponent() override;

    void resized() override;
    void timerCallback() override;

    static constexpr std::uint64_t ledFrames = 141;

private:
    const std::atomic<float>* levels;
    juce::ImageComponent clipLight;
    FilmStripComponent peakStrip;
    FilmStripComponent rmsStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComponent)
};
