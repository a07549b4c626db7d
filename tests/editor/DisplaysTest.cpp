/*
 * Checks the film strip's choice of frame, its timer and its drawing, then the level meter built
 * from two bars and a lamp. The tests write to the atomics that the components were given and
 * render or tick them by hand, so most need no running message loop. The meter tests use a
 * synthetic strip whose lit rows follow a simple rule, which lets a pixel position be worked out
 * from a level.
 */
#include "editor/FilmStripComponent.h"
#include "editor/MeterComponent.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using editor_testing::frameNumberAt;
using editor_testing::numberedStrip;

TEST (FilmStripComponent, PicksTheFrameOfTheValueWithinTheStripAndTheFixedBound)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    struct Case { float value; std::uint64_t frames; int expected; };
    // The frame is value times frame count, truncated, then held between 0 and the lower of the
    // last frame and 60. So 0.42 * 141 = 59.22 gives 59, 0.4256 * 141 = 60.01 gives 60, and 0.5 *
    // 141 = 70.5 is held at 60. NaN goes to 0, and 3.0e38 overflows a float when multiplied but
    // still ends on the last frame.
    const Case cases[] = {
        { 0.0f, 60, 0 }, { -0.5f, 60, 0 }, { -infinity, 60, 0 }, { nan, 60, 0 },
        { 0.5f, 60, 30 }, { 0.99f, 60, 59 }, { 1.0f, 60, 59 }, { 2.5f, 60, 59 },
        { infinity, 60, 59 }, { 3.0e38f, 60, 59 },
        { 0.42f, 141, 59 }, { 0.4256f, 141, 60 }, { 0.5f, 141, 60 }, { 1.0f, 141, 60 }, { infinity, 141, 60 },
        { 0.3f, 6, 1 }, { 1.0f, 1, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FilmStripComponent::frameIndexFor (c.value, c.frames), c.expected) << c.value << " of " << c.frames;
}

TEST (FilmStripComponent, DrawsNothingAndStaysIdleBeforeItHasAStrip)
{
    std::atomic<float> value { 0.5f };
    // No setImage call follows, so neither the timer nor paint has anything to work with.
    FilmStripComponent strip (&value, 1.0f);
    strip.setBounds (0, 0, 8, 8);

    EXPECT_FALSE (strip.isTimerRunning());
    const auto image = editor_testing::render (strip);
    EXPECT_EQ (frameNumberAt (image, 4, 4), -1);
}

TEST (FilmStripComponent, RepaintsThirtyTimesASecondOnceItHasAStrip)
{
    std::atomic<float> value { 0.0f };
    FilmStripComponent strip (&value, 1.0f);
    strip.setImage (numberedStrip (60, 4, 4), 60);

    EXPECT_TRUE (strip.isTimerRunning());
    // Timer intervals are whole milliseconds: 1000 / 30 truncates to 33.
    EXPECT_EQ (strip.getTimerInterval(), 33);
}

TEST (FilmStripComponent, StretchesTheChosenFrameOverItsBoundsAtItsOpacity)
{
    std::atomic<float> value { 0.0f };
    FilmStripComponent strip (&value, 1.0f);
    // The three spare rows after the last frame must not shift or scale the frames. The bounds
    // below share no whole-number ratio with the 4 x 4 frame.
    strip.setImage (numberedStrip (60, 4, 4, 3), 60);
    strip.setBounds (0, 0, 30, 11);

    for (const auto& [level, expected] : { std::pair { 0.0f, 0 }, { 0.5f, 30 }, { 1.0f, 59 } })
    {
        // The new value is stored without a timer call by the test, so the render has to pick it
        // up by itself.
        value = level;
        const auto image = editor_testing::render (strip);

        for (const auto& [x, y] : { std::pair { 0, 0 }, { 27, 1 }, { 1, 9 }, { 27, 9 }, { 15, 5 } })
            EXPECT_EQ (frameNumberAt (image, x, y), expected) << level << " at " << x << ", " << y;
    }

    std::atomic<float> half { 0.5f };
    FilmStripComponent faint (&half, 0.5f);
    faint.setImage (numberedStrip (60, 4, 4), 60);
    faint.setBounds (0, 0, 4, 4);
    // Half opacity over a cleared image leaves an alpha of 0.5 * 255 = 127.5.
    EXPECT_NEAR (editor_testing::render (faint).getPixelAt (2, 2).getAlpha(), 128, 1);
}

namespace
{
// An LED strip laid out as the meter's: frame k lights rows 140 - k to 138 of its 140.
juce::Image ledStrip()
{
    // 141 frames of 140 rows, one for each step from dark to full.
    juce::Image strip (juce::Image::ARGB, 4, 141 * 140, true);
    juce::Graphics g (strip);
    g.setColour (juce::Colours::orange);

    // Frames 0 and 1 stay dark: for frame 1 the first lit row would be 139, past the last lit row,
    // and the height 0.
    for (int frame = 2; frame <= 140; ++frame)
    {
        // Frame 60 starts at row 80 and is 59 rows high, which ends it at row 138. Row 139 stays
        // dark in every frame.
        const int firstLit = std::max (0, 140 - frame);
        g.fillRect (0, frame * 140 + firstLit, 4, 139 - firstLit);
    }

    return strip;
}

juce::Image lampImage()
{
    // Twice as wide as high, so that a lamp fitted to a width of 46 becomes 23 high.
    juce::Image lamp (juce::Image::ARGB, 4, 2, false);
    lamp.clear (lamp.getBounds(), juce::Colours::red);
    return lamp;
}

// Relies on the meter adding its lamp before its bars, which also places the lamp behind them.
juce::Component& lampOf (MeterComponent& meter) { return *meter.getChildComponent (0); }
} // namespace

TEST (MeterComponent, LightsItsLampOnlyWhileALevelIsOverItsThreshold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { float peak, rms; bool lit; };
    // The peak cases close in on a threshold between 0.7895 and 0.7896, while RMS has to exceed 1.
    // A comparison with NaN is false, so a NaN level cannot light the lamp, nor does it stop the
    // other level from doing so.
    const Case cases[] = {
        { 0.0f, 0.0f, false },
        { 0.79f, 0.5f, true },
        { 0.78f, 0.5f, false },
        { 0.5f, 1.0f, false },       // both tests are strict
        { 0.5f, 1.01f, true },
        { 0.7896f, 0.0f, true },
        { 0.7895f, 0.0f, false },
        { nan, nan, false },
        { nan, 2.0f, true },
    };

    std::atomic<float> levels[2] { { 0.0f }, { 0.0f } };
    MeterComponent meter (levels, ledStrip(), lampImage());

    // One meter runs through all the cases, so its lamp has to go out again as well as light up.
    for (const auto& c : cases)
    {
        levels[0] = c.peak;
        levels[1] = c.rms;
        meter.timerCallback();
        EXPECT_EQ (lampOf (meter).isVisible(), c.lit) << c.peak << ", " << c.rms;
    }
}

TEST (MeterComponent, ShowsItsLampUntilTheFirstTickThatRunsAt120Hz)
{
    std::atomic<float> levels[2] { { 0.0f }, { 0.0f } };
    MeterComponent meter (levels, ledStrip(), lampImage());

    EXPECT_TRUE (lampOf (meter).isVisible());
    // 1000 / 120 truncates to 8 ms.
    EXPECT_EQ (meter.getTimerInterval(), 8);

    // The timer fires from the message loop; both levels are 0, so its first tick hides the lamp.
    editor_testing::runMessageLoop (60);
    EXPECT_FALSE (lampOf (meter).isVisible());
}

TEST (MeterComponent, KeepsTheLampJustAboveTheHighestBar)
{
    std::atomic<float> levels[2] { { 1.0f }, { 0.2f } };
    MeterComponent meter (levels, ledStrip(), lampImage());
    meter.setBounds (0, 0, 46, 980);
    meter.timerCallback();

    ASSERT_EQ (meter.getNumChildComponents(), 3);
    // The lamp has the size of the bars but is moved by (2, 50). Its picture is centred in those
    // bounds: 50 + (980 - 23) / 2 = 528.5.
    EXPECT_EQ (meter.getChildComponent (0)->getBounds(), juce::Rectangle<int> (2, 50, 46, 980));
    EXPECT_EQ (meter.getChildComponent (1)->getBounds(), juce::Rectangle<int> (0, 0, 46, 980));
    EXPECT_EQ (meter.getChildComponent (2)->getBounds(), juce::Rectangle<int> (0, 0, 46, 980));

    // Peak 1.0 shows the bar at frame 60, its highest, starting at row 80 of 140: y 560.
    // The lamp, 46 x 23 units, sits at y 528.5 to 551.5 from x 2.
    const auto image = editor_testing::render (meter);
    // A strip row covers 980 / 140 = 7 units. The points lie inside the lamp, above it, between
    // lamp and bar, left of the lamp, at the bar's top edge from both sides, and at its lower end,
    // where the lit rows stop at y 973.
    EXPECT_EQ (image.getPixelAt (20, 540), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (20, 526).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 556).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, 540).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 565), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (20, 555).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 960), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (20, 978).getAlpha(), 0);
}

TEST (MeterComponent, ShowsTheTallerOfItsTwoBars)
{
    std::atomic<float> levels[2] { { 0.1f }, { 0.3f } };
    MeterComponent meter (levels, ledStrip(), lampImage());
    meter.setBounds (0, 0, 46, 980);
    meter.timerCallback();

    // RMS 0.3 is frame 42 (rows 98 to 138, y 686 and below); peak 0.1 is frame 14.
    const auto image = editor_testing::render (meter);
    // 0.3 * 141 = 42.3 gives frame 42, whose first lit row is 140 - 42 = 98, at y 98 * 7 = 686.
    EXPECT_EQ (image.getPixelAt (20, 690), juce::Colours::orange);
    EXPECT_EQ (image.getPixelAt (20, 680).getAlpha(), 0);

    // Now the other bar is the taller one, so the result cannot depend on which of the two is
    // drawn last.
    levels[0] = 0.35f;   // frame 49: rows 91 to 138, y 637 and below
    const auto higher = editor_testing::render (meter);
    EXPECT_EQ (higher.getPixelAt (20, 640), juce::Colours::orange);
    EXPECT_EQ (higher.getPixelAt (20, 633).getAlpha(), 0);
}
