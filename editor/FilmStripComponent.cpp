#include "editor/FilmStripComponent.h"

#include <algorithm>

namespace
{
// Fixed, whatever the frame count: on the meters' 141-frame LED strip it stops each bar
// just below the clip lamp.
constexpr int highestFrame = 60;
} // namespace

FilmStripComponent::FilmStripComponent (const std::atomic<float>* source, float opacityToUse)
    : valueSource (source), opacity (opacityToUse)
{
}

FilmStripComponent::~FilmStripComponent()
{
    // Stopped here, before the timer base goes: a plug-in's editor may be torn down on a
    // host thread that is not this JUCE instance's message thread.
    stopTimer();
}

void FilmStripComponent::setImage (juce::Image image, std::uint64_t frames)
{
    jassert (frames >= 1);
    filmStrip = std::move (image);
    numFrames = frames;
    startTimerHz (30);
}

int FilmStripComponent::frameIndexFor (float value, std::uint64_t frames) noexcept
{
    // Compared before the conversion, so that an infinite or huge value cannot overflow.
    const float scaled = value > 0.0f ? value * static_cast<float> (frames) : 0.0f;
    const auto index = scaled >= static_cast<float> (frames) ? frames - 1
                                                             : static_cast<std::uint64_t> (scaled);
    return static_cast<int> (std::min<std::uint64_t> (index, highestFrame));
}

void FilmStripComponent::paint (juce::Graphics& g)
{
    if (! filmStrip.isValid())
        return;

    const int index = frameIndexFor (valueSource->load(), numFrames);
    const int frameHeight = static_cast<int> (static_cast<std::uint64_t> (filmStrip.getHeight()) / numFrames);

    g.setOpacity (opacity);
    g.drawImage (filmStrip, 0, 0, getWidth(), getHeight(),
                 0, index * frameHeight, filmStrip.getWidth(), frameHeight,
                 false);
}

void FilmStripComponent::timerCallback()
{
    repaint();
}
