#pragma once

// The film-strip looks of the rotary knobs. Each look pairs one strip of N frames
// stacked vertically with a rule from the knob's value to a frame, and draws only that
// frame over the knob; mouse handling and everything else stay with JUCE.
//
// The frame follows the value linearly between the slider's minimum and maximum, never
// the skewed proportional position: m = ceiling (p * K), so the first frame of a rule
// shows only at the minimum itself and the smallest move shows the next one.

#include <juce_gui_basics/juce_gui_basics.h>

namespace knob_strips
{
enum class FrameRule
{
    direct,      // frame m
    afterFirst,  // frame m + 1: the strip's first frame is never shown
    bipolar      // frame 0 at the midpoint, 1..64 below it, 65..128 above it
};

// The frame that a slider's value picks. An empty range counts as the minimum.
int frameFor (const juce::Slider& slider, double multiplier, FrameRule rule);

// Draws frame `frame` of a strip of `numFrames` frames over (0, 0, width, height),
// stretched in each direction; a null strip draws nothing.
void drawFrame (juce::Graphics& g, const juce::Image& strip, int numFrames, int frame, int width, int height);
} // namespace knob_strips

// Each look takes its strip from the embedded resources; the second constructor takes
// any strip of the same frame count (tests draw with numbered frames).
#define VESMOR_DECLARE_KNOB_LOOK(ClassName)                                                        \
    class ClassName : public juce::LookAndFeel_V4                                                  \
    {                                                                                              \
    public:                                                                                        \
        static const int numFrames;                                                                \
        static const double frameMultiplier;                                                       \
        static const knob_strips::FrameRule frameRule;                                             \
                                                                                                   \
        ClassName();                                                                               \
        explicit ClassName (juce::Image strip);                                                    \
                                                                                                   \
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,               \
                               float sliderPosProportional, float rotaryStartAngle,                \
                               float rotaryEndAngle, juce::Slider&) override;                      \
                                                                                                   \
    private:                                                                                       \
        juce::Image knobStrip;                                                                     \
                                                                                                   \
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClassName)                                   \
    };

VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelBI)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelREV)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelKn)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelB)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelC)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelD)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelE)
VESMOR_DECLARE_KNOB_LOOK (CustomLookAndFeelF)

#undef VESMOR_DECLARE_KNOB_LOOK
