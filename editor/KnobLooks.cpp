/*
 * Turns a slider's value into a frame number and copies that frame out of a vertical strip. One
 * macro generates the constants, both constructors and drawRotarySlider of each look, so the looks
 * differ only in their image and numbers. When JUCE paints a knob, drawRotarySlider passes the
 * result of frameFor straight to drawFrame, which does not check it.
 */
#include "editor/KnobLooks.h"

#include "BinaryData.h"

#include <cmath>

namespace knob_strips
{
int frameFor (const juce::Slider& slider, double multiplier, FrameRule rule)
{
    const double minimum = slider.getMinimum();
    const double maximum = slider.getMaximum();
    // Without the test an empty range would divide zero by zero, and converting the resulting NaN
    // to int is undefined.
    const double proportion = maximum > minimum ? (slider.getValue() - minimum) / (maximum - minimum) : 0.0;
    // For a range of 0 to 10, a value of 2.5 and a multiplier of 58, this is the ceiling of 14.5,
    // so m is 15.
    const int m = static_cast<int> (std::ceil (proportion * multiplier));

    switch (rule)
    {
        case FrameRule::afterFirst: return m + 1;
        // With a multiplier of 128 the minimum gives frame 64, the midpoint (m = 64) frame 0 and
        // the maximum frame 128.
        case FrameRule::bipolar:    return m <= 64 ? 64 - m : m;
        case FrameRule::direct:     break;
    }

    return m;
}

void drawFrame (juce::Graphics& g, const juce::Image& strip, int numFrames, int frame, int width, int height)
{
    if (! strip.isValid())
        return;

    const int stripHeight = strip.getHeight();
    // Multiplying before dividing keeps rounding from adding up along the strip: with 605 rows and
    // 60 frames, frame 30 starts at row 302, not 300.
    g.drawImage (strip, 0, 0, width, height,
                 0, (frame * stripHeight) / numFrames, strip.getWidth(), stripHeight / numFrames,
                 false);
}
} // namespace knob_strips

namespace
{
juce::Image decode (const char* data, int size)
{
    // The cache shares one decoded image between looks and editors while it holds it.
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace

// Frames, multiplier and rule of each look; the multiplier is not always the frame count
// minus one, so some strips have a frame that is never shown.
#define VESMOR_DEFINE_KNOB_LOOK(ClassName, resource, frames, multiplier, rule)                          \
    const int ClassName::numFrames = frames;                                                            \
    const double ClassName::frameMultiplier = multiplier;                                               \
    const knob_strips::FrameRule ClassName::frameRule = knob_strips::FrameRule::rule;                   \
                                                                                                        \
    ClassName::ClassName() : knobStrip (decode (BinaryData::resource, BinaryData::resource##Size)) {}   \
    ClassName::ClassName (juce::Image strip) : knobStrip (std::move (strip)) {}                         \
                                                                                                        \
    void ClassName::drawRotarySlider (juce::Graphics& g, int, int, int width, int height,              \
                                      float, float, float, juce::Slider& slider)                        \
    {                                                                                                   \
        knob_strips::drawFrame (g, knobStrip, numFrames,                                                \
                                knob_strips::frameFor (slider, frameMultiplier, frameRule),             \
                                width, height);                                                         \
    }

// The highest frame must stay below the frame count: direct reaches the multiplier itself and
// afterFirst one more. The bipolar rule has 64 built in, so its multiplier must stay 128.
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelBI,  knob_bidirectional_png, 130, 128.0, bipolar)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelREV, knob_reverse_png,        60,  58.0, direct)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelKn,  knob_png,                60,  58.0, direct)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelB,   FGainKnob_png,           60,  58.0, afterFirst)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelC,   OutputKnob_png,          60,  58.0, direct)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelD,   DecayKnob_png,            6,   5.0, direct)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelE,   RatioKnob_png,            5,   4.0, direct)
VESMOR_DEFINE_KNOB_LOOK (CustomLookAndFeelF,   FKnob_png,               60,  59.0, direct)

#undef VESMOR_DEFINE_KNOB_LOOK
