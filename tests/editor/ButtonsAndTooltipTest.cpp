/*
 * Checks how the two image buttons pick and place a frame of their strip, and how the tooltip look
 * sizes and draws a tip. The button tests paint numbered frames into a cleared image and read back
 * which number landed at a point, with -1 where nothing was drawn. The tooltip tests measure text
 * in a font of their own and compare the resulting bounds, so they hold only while that font
 * matches the one the look uses.
 */
#include "editor/ImageButtons.h"
#include "editor/TooltipLook.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

using editor_testing::frameNumberAt;
using editor_testing::numberedStrip;

namespace
{
// Calls paintButton directly, so the mouse state is whatever the test passes in and no window is
// needed. The image starts transparent, which lets a test tell unpainted pixels from painted ones.
template <typename ButtonType>
juce::Image paintButtonInto (ButtonType& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}
} // namespace

TEST (Retrotogglebutton, ShowsTheFrameOfItsToggleStateWhateverTheMouse)
{
    Retrotogglebutton button ("HFButton");
    EXPECT_EQ (button.getName(), "HFButton");
    // Frames of 4 x 3 on a button of 10 x 20 have to be stretched both ways to reach the points
    // tested near the far corner.
    button.image = numberedStrip (2, 4, 3);
    button.setBounds (0, 0, 10, 20);

    for (const bool on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);

        // All three mouse states expect the same frame; the toggle state alone decides.
        for (const auto& [highlighted, down] : { std::pair { false, false }, { true, false }, { true, true } })
        {
            const auto image = paintButtonInto (button, highlighted, down);

            for (const auto& [x, y] : { std::pair { 0, 0 }, { 8, 18 }, { 5, 10 } })
                EXPECT_EQ (frameNumberAt (image, x, y), on ? 1 : 0) << on << highlighted << down << " at " << x << ", " << y;
        }
    }
}

TEST (Retrotogglebutton, OddStripHeightsLeaveTheLastRowUnused)
{
    // 175 rows: frames of 87 rows, the last row never shown.
    Retrotogglebutton button ("ultraButton");
    // Two frames of 87 rows and one spare row. With the button as high as a frame, image rows map
    // one to one, and frame 1 covers strip rows 87 to 173.
    button.image = numberedStrip (2, 4, 87, 1);
    button.setBounds (0, 0, 4, 87);
    button.setToggleState (true, juce::dontSendNotification);
    const auto image = paintButtonInto (button, false, false);

    // Every row is read because a wrong frame height would show first as a neighbouring frame at
    // the top or bottom edge.
    for (int y = 0; y < 87; ++y)
        ASSERT_EQ (frameNumberAt (image, 2, y), 1) << y;
}

TEST (RetroCircuitSimpleButton, DrawsThePressedFrameOnlyWhileDownInItsUpperHalf)
{
    RetroCircuitSimpleButton button ("Save Button");
    EXPECT_EQ (button.getName(), "Save Button");
    button.image = numberedStrip (2, 6, 6);
    button.setBounds (0, 0, 66, 133);

    // Highlighting without pressing must leave frame 0, and pressing must give frame 1 with or
    // without the highlight.
    for (const auto& [highlighted, down] : { std::pair { false, false }, { true, false }, { false, true }, { true, true } })
    {
        const auto image = paintButtonInto (button, highlighted, down);
        const int expected = down ? 1 : 0;

        // 133 / 2 = 66 rows of picture; the lowest 67 show what is behind the button.
        EXPECT_EQ (frameNumberAt (image, 33, 0), expected);
        EXPECT_EQ (frameNumberAt (image, 60, 60), expected);
        EXPECT_EQ (frameNumberAt (image, 33, 66), -1);
        EXPECT_EQ (frameNumberAt (image, 33, 132), -1);
    }
}

TEST (ImageButtons, DrawNothingWithoutAnImageAndStillTakeClicks)
{
    juce::Component parent;
    parent.setSize (200, 200);
    // getComponentAt passes over components that are not visible, so the parent has to be shown
    // for the hit tests at the end.
    parent.setVisible (true);
    Retrotogglebutton toggle ("LFButton");
    RetroCircuitSimpleButton push ("Delete Button");
    parent.addAndMakeVisible (toggle);
    parent.addAndMakeVisible (push);
    toggle.setBounds (0, 0, 100, 87);
    push.setBounds (100, 0, 60, 120);

    const auto image = editor_testing::render (parent);

    // Reading every third pixel is enough to catch a placeholder or a default button drawn in
    // place of the missing image.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    EXPECT_EQ (parent.getComponentAt (50, 50), &toggle);
    // The point is 110 rows down a button 120 high, in the half that shows no picture even with an
    // image set, and it still belongs to the button.
    EXPECT_EQ (parent.getComponentAt (130, 110), &push);
}

namespace
{
// The widths and heights expected below follow from this font, so it must change together with the
// look's own.
juce::Font measuringFont() { return juce::Font (30.0f, juce::Font::plain); }

// A text measured at least `width` wide in the measuring font, grown letter by letter.
juce::String textAtLeast (int width, juce::String text = {})
{
    // Every fifth character is a space, which gives words of four letters that a layout can break
    // into lines.
    while (measuringFont().getStringWidth (text) < width)
        text << (text.length() % 5 == 4 ? " " : "x");
    return text;
}
} // namespace

TEST (CustomLookAndFeelTT, PlacesAShortTipBelowTheMouseFromFiftyToItsLeft)
{
    CustomLookAndFeelTT look;
    const juce::Rectangle<int> screen (0, 0, 800, 600);

    const auto text = juce::String ("Drive");
    const int width = measuringFont().getStringWidth (text);
    // The tip starts 50 left of and 50 below the mouse, (400 - 50, 300 + 50), and adds 20 to the
    // width of the text.
    EXPECT_EQ (look.getTooltipBounds (text, { 400, 300 }, screen), juce::Rectangle<int> (350, 350, width + 20, 50));

    // Near the edge the tip runs past the screen and the parent area.
    const auto atEdge = look.getTooltipBounds (text, { 790, 590 }, screen);
    // 790 - 50 = 740 and 590 + 50 = 640: the position is not pulled back, so the bottom lies at
    // 690 on a screen 600 high.
    EXPECT_EQ (atEdge.getPosition(), juce::Point<int> (740, 640));
    EXPECT_GT (atEdge.getBottom(), screen.getBottom());
}

TEST (CustomLookAndFeelTT, LaysOutLongTipsInAFixedWidthWithABoundedHeight)
{
    CustomLookAndFeelTT look;
    const juce::Rectangle<int> screen (0, 0, 800, 600);

    // The last text under 255 wide keeps its own width; one 255 or wider is 275 wide.
    auto shorter = textAtLeast (200);
    // Stops at the last length whose next letter would reach 255, which puts the text right below
    // the limit.
    while (measuringFont().getStringWidth (shorter + "x") < 255)
        shorter << "x";
    // Growing from the shorter text keeps the two on either side of the limit with hardly any
    // difference between them.
    const auto longer = textAtLeast (255, shorter);

    const auto shortTip = look.getTooltipBounds (shorter, {}, screen);
    EXPECT_EQ (shortTip.getWidth(), measuringFont().getStringWidth (shorter) + 20);
    EXPECT_LT (shortTip.getWidth(), 275);
    EXPECT_EQ (shortTip.getHeight(), 50);

    const auto longTip = look.getTooltipBounds (longer, {}, screen);
    // The layout width of 255 plus the same margin of 20 as a short tip has.
    EXPECT_EQ (longTip.getWidth(), 275);
    EXPECT_GE (longTip.getHeight(), 50);

    // A very long text is cut at a layout height of 180.
    const auto veryLong = look.getTooltipBounds (textAtLeast (255 * 40), { 10, 10 }, screen);
    // The text is about 40 limits wide and would need some 40 lines. The height stops at 180 + 20
    // = 200, and the position is (10 - 50, 10 + 50).
    EXPECT_EQ (veryLong, juce::Rectangle<int> (-40, 60, 275, 200));

    // One unbreakable word wider than the limit stays on one line of the layout.
    juce::AttributedString oneWord;
    oneWord.append (juce::String::repeatedString ("W", 30), measuringFont(), juce::Colours::white);
    juce::TextLayout layout;
    // The expected height comes from a layout made here at the same width, since the exact line
    // height depends on the font.
    layout.createLayout (oneWord, 255.0f);
    EXPECT_EQ (look.getTooltipBounds (juce::String::repeatedString ("W", 30), {}, screen).getHeight(),
               static_cast<int> (layout.getHeight()) + 20);
}

TEST (CustomLookAndFeelTT, DrawsADarkBoxWithOneLineOfWhiteText)
{
    CustomLookAndFeelTT look;
    juce::Image image (juce::Image::ARGB, 275, 120, true);
    {
        // The Graphics object ends with this block, so drawing is finished before any pixel is
        // read.
        juce::Graphics g (image);
        look.drawTooltip (g, "Ratio and Decay Time", 275, 120);
    }

    // The fill covers the corners (square) at alpha 0.9.
    for (const auto& [x, y] : { std::pair { 0, 0 }, { 274, 119 }, { 2, 60 } })
        EXPECT_NEAR (image.getPixelAt (x, y).getAlpha(), 230, 2) << x << ", " << y;

    // The text is one left-aligned line around the vertical middle: white pixels there,
    // none above or below that line.
    int whiteInLine = 0, whiteElsewhere = 0;
    // Skips a thin margin at each edge. Rows 38 to 82 count as the line and the rest as elsewhere,
    // so text wrapped to a second line or set off centre would raise the second counter.
    for (int y = 4; y < 116; ++y)
        for (int x = 5; x < 270; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                (std::abs (y - 60) <= 22 ? whiteInLine : whiteElsewhere)++;

    EXPECT_GT (whiteInLine, 100);
    EXPECT_EQ (whiteElsewhere, 0);
}
