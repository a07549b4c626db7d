/*
 * Checks which frame of a film strip each knob look draws for a slider value, and where it draws
 * it. Strips with numbered frames turn the question into reading one pixel: KnobOnStrip puts a
 * look on a slider, shownFrame sets range and value and renders, and expectFrames compares a list
 * of such cases. The remaining tests set up the slider themselves to cover skew, stretching, text
 * boxes and a null strip.
 */
#include "editor/KnobLooks.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using editor_testing::frameNumberAt;
using editor_testing::numberedStrip;

namespace
{
constexpr int frameSize = 4;

// Hides the concrete look class behind a factory, so that looks of different types can share one
// table and one loop.
struct LookKind
{
    const char* name;
    int numFrames;
    std::function<std::unique_ptr<juce::LookAndFeel> (juce::Image)> make;
};

template <typename Look>
LookKind lookKind (const char* name)
{
    // The frame count comes from the look class itself, so the strips built from it follow a
    // change of that constant.
    return { name, Look::numFrames, [] (juce::Image strip) { return std::make_unique<Look> (std::move (strip)); } };
}

const LookKind bipolar = lookKind<CustomLookAndFeelBI> ("BI");
const LookKind reverse = lookKind<CustomLookAndFeelREV> ("REV");
const LookKind plain = lookKind<CustomLookAndFeelKn> ("Kn");
const LookKind shelfGain = lookKind<CustomLookAndFeelB> ("B");
const LookKind output = lookKind<CustomLookAndFeelC> ("C");
const LookKind decay = lookKind<CustomLookAndFeelD> ("D");
const LookKind ratio = lookKind<CustomLookAndFeelE> ("E");
const LookKind frequency = lookKind<CustomLookAndFeelF> ("F");

// A rotary knob without a text box, drawn by a look on a numbered strip.
struct KnobOnStrip
{
    KnobOnStrip (const LookKind& kind, juce::Image strip, int width = frameSize, int height = frameSize)
        : look (kind.make (std::move (strip)))
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The slider does not own the look; the struct keeps it alive, and the destructor detaches
        // it before either member is destroyed.
        slider.setLookAndFeel (look.get());
        slider.setBounds (0, 0, width, height);
    }

    explicit KnobOnStrip (const LookKind& kind)
        : KnobOnStrip (kind, numberedStrip (kind.numFrames, frameSize, frameSize))
    {
    }

    ~KnobOnStrip() { slider.setLookAndFeel (nullptr); }

    int shownFrame (double minimum, double maximum, double value)
    {
        // The range goes first because setValue clamps to it. An interval of 0 turns snapping off,
        // so even a tiny move reaches the look unchanged.
        slider.setRange (minimum, maximum, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        return frameNumberAt (editor_testing::render (slider), slider.getWidth() / 2, slider.getHeight() / 2);
    }

    std::unique_ptr<juce::LookAndFeel> look;
    juce::Slider slider;
};

struct FrameCase
{
    const LookKind* kind;
    double minimum, maximum, value;
    int expectedFrame;
};

// Each case gets a new knob, so no value or range carries over from the one before.
void expectFrames (const std::vector<FrameCase>& cases)
{
    for (const auto& c : cases)
    {
        KnobOnStrip knob (*c.kind);
        EXPECT_EQ (knob.shownFrame (c.minimum, c.maximum, c.value), c.expectedFrame)
            << c.kind->name << " at " << c.value << " in [" << c.minimum << ", " << c.maximum << "]";
    }
}
} // namespace

TEST (KnobLooks, ShowTheirRuleFramesAtMinimumMidpointMaximumAndTheSmallestMove)
{
    // Small enough to stay within the first frame step, yet still distinct from the minimum in
    // double precision. In the range 8000 to 20000 it is a move of 0.000012, which would vanish if
    // the value were rounded to float.
    constexpr double tiny = 1e-9;
    std::vector<FrameCase> cases;

    struct Expected { const LookKind* kind; int atMinimum, afterMinimum, atMidpoint, atMaximum; };
    // With p as the position in the range from 0 to 1, the plain row fits ceil(58p): 0, then 1 for
    // the smallest move, 29 at the midpoint and 58 at the end. The shelfGain row is the same plus
    // 1, and decay fits ceil(5p), so its midpoint 2.5 rounds up to 3. Only the bipolar row starts
    // high, falls to 0 at the midpoint and then jumps to the upper half.
    const Expected table[] = {
        { &bipolar,   64, 63,  0, 128 },
        { &reverse,    0,  1, 29,  58 },
        { &plain,      0,  1, 29,  58 },
        { &shelfGain,  1,  2, 30,  59 },
        { &output,     0,  1, 29,  58 },
        { &decay,      0,  1,  3,   5 },
        { &ratio,      0,  1,  2,   4 },
        { &frequency,  0,  1, 30,  59 },
    };

    // The parameters' own ranges as well as a plain 0 to 1.
    for (const auto& e : table)
    {
        for (const auto& [lo, hi] : { std::pair { 0.0, 1.0 }, std::pair { -12.0, 12.0 }, std::pair { 8000.0, 20000.0 } })
        {
            cases.push_back ({ e.kind, lo, hi, lo, e.atMinimum });
            cases.push_back ({ e.kind, lo, hi, lo + (hi - lo) * tiny, e.afterMinimum });
            cases.push_back ({ e.kind, lo, hi, (lo + hi) / 2.0, e.atMidpoint });
            cases.push_back ({ e.kind, lo, hi, hi, e.atMaximum });
        }
    }

    expectFrames (cases);
}

TEST (KnobLooks, BipolarStripRisesFromTheMidpointBothWays)
{
    // The expected frames fit 64 - ceil(128p) up to the midpoint and ceil(128p) above it. For
    // -0.2, p is 11.8/24 and 128p is about 62.9, which rounds up to 63 and gives frame 1; for 0.1,
    // 128p is about 64.5 and gives frame 65.
    expectFrames ({
        { &bipolar, -12.0, 12.0, 0.1, 65 },        // the smallest step above the midpoint
        { &bipolar, -12.0, 12.0, -0.1, 0 },        // less than 1/128 of the range below it
        { &bipolar, -12.0, 12.0, -0.2, 1 },
        { &bipolar, 0.0, 128.0, 63.5, 0 },         // every p above 63/128 up to 0.5 is frame 0
        { &bipolar, 0.0, 128.0, 63.0, 1 },
        { &bipolar, 0.0, 128.0, 65.0, 65 },
        { &bipolar, 0.0, 128.0, 127.5, 128 },
        { &bipolar, 0.0, 128.0, 1.0, 63 },
    });
}

TEST (KnobLooks, WholeStepKnobsShowOneFramePerStep)
{
    std::vector<FrameCase> cases;

    // Whole steps sit exactly on the frame boundaries, where a small rounding error upwards would
    // already show the next frame.
    for (int step = 0; step <= 5; ++step)
        cases.push_back ({ &decay, 0.0, 5.0, double (step), step });

    for (int step = 0; step <= 4; ++step)
        cases.push_back ({ &ratio, 0.0, 4.0, double (step), step });

    expectFrames (cases);
}

TEST (KnobLooks, FollowTheValueLinearlyWhateverTheSkew)
{
    for (const auto* kind : { &bipolar, &plain })
    {
        KnobOnStrip knob (*kind);
        knob.slider.setRange (-12.0, 12.0, 0.0);
        knob.slider.setSkewFactor (0.25);
        knob.slider.setValue (0.0, juce::dontSendNotification);
        // Proves that the skew took effect: 0 now lies at about 0.84 of the slider's travel. A
        // look that used the travel instead of the value would show plain frame 49, not 29.
        ASSERT_NE (knob.slider.valueToProportionOfLength (0.0), 0.5);

        const int frame = frameNumberAt (editor_testing::render (knob.slider), 2, 2);
        EXPECT_EQ (frame, kind == &bipolar ? 0 : 29) << kind->name;
    }
}

TEST (KnobLooks, StretchTheFrameOverTheSliderAreaFromTheOrigin)
{
    // 4 x 4 frames into a 20 x 10 knob: every pixel shows the frame.
    KnobOnStrip stretched (output, numberedStrip (60, frameSize, frameSize), 20, 10);
    stretched.slider.setRange (0.0, 1.0, 0.0);
    stretched.slider.setValue (0.5, juce::dontSendNotification);
    const auto image = editor_testing::render (stretched.slider);

    // The frame is widened 5 times but heightened only 2.5 times. A look that kept the proportions
    // would fill just 10 of the 20 columns and miss some of these points.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 17, 1 }, { 1, 8 }, { 17, 8 }, { 10, 5 } })
        EXPECT_EQ (frameNumberAt (image, x, y), 29) << x << ", " << y;

    // With a text box the slider area starts right of it, yet the frame is drawn at the
    // component's origin with the area's size.
    KnobOnStrip withTextBox (plain, numberedStrip (60, frameSize, frameSize), 40, 10);
    withTextBox.slider.setTextBoxStyle (juce::Slider::TextBoxLeft, true, 20, 10);
    withTextBox.slider.setRange (0.0, 1.0, 0.0);
    withTextBox.slider.setValue (1.0, juce::dontSendNotification);

    juce::Image onlyTheKnob (juce::Image::ARGB, 40, 10, true);
    {
        juce::Graphics g (onlyTheKnob);
        // Calls paint directly because a full render would also draw the text box, a child
        // component, over the left part being checked.
        withTextBox.slider.paint (g);
    }

    const auto area = withTextBox.slider.getLookAndFeel().getSliderLayout (withTextBox.slider).sliderBounds;
    // If the area began at 0, drawing at the origin and drawing at the area would look the same
    // and the checks below would prove nothing.
    ASSERT_GT (area.getX(), 0);
    EXPECT_EQ (frameNumberAt (onlyTheKnob, 1, area.getHeight() / 2), 58);
    EXPECT_EQ (frameNumberAt (onlyTheKnob, area.getWidth() - 2, area.getHeight() / 2), 58);
    // Just past the area's width the image must still be transparent, which shows that the frame
    // takes the area's size and not the component's.
    EXPECT_EQ (frameNumberAt (onlyTheKnob, area.getWidth() + 1, area.getHeight() / 2), -1);
}

TEST (KnobLooks, DrawNothingWithANullStripButTheKnobStillWorks)
{
    for (const auto* kind : { &bipolar, &reverse, &plain, &shelfGain, &output, &decay, &ratio, &frequency })
    {
        // The null image replaces the numbered strip, and there is no text box, so any visible
        // pixel would have to come from the look or the slider itself.
        KnobOnStrip knob (*kind, juce::Image(), 30, 30);
        knob.slider.setRange (0.0, 1.0, 0.0);
        knob.slider.setValue (0.3, juce::dontSendNotification);
        const auto image = editor_testing::render (knob.slider);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << kind->name << " at " << x << ", " << y;

        // Uses the default notification this time, unlike the silent calls above; with no interval
        // set, the value must come back exactly.
        knob.slider.setValue (0.7);
        EXPECT_EQ (knob.slider.getValue(), 0.7);
    }
}
