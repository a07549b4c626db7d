#pragma once

// A display that shows the frame of a vertical film strip picked by one published float,
// repainting itself 30 times a second. It only reads the value: no listeners, no mouse.

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

class FilmStripComponent : public juce::Component,
                           public juce::Timer
{
public:
    // The watched value must outlive the component.
    FilmStripComponent (const std::atomic<float>* valueSource, float opacity);
    ~FilmStripComponent() override;

    // Takes the strip and its frame count (at least 1) and starts the repaints.
    void setImage (juce::Image image, std::uint64_t numFrames);

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The frame a value shows: floor (value * frames), at most the last frame and never
    // above 60. A value below 0 or not a number shows frame 0.
    static int frameIndexFor (float value, std::uint64_t numFrames) noexcept;

private:
    const std::atomic<float>* valueSource;
    juce::Image filmStrip;
    std::uint64_t numFrames = 0;
    float opacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilmStripComponent)
};
