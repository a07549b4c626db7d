/*
 * Checks the look of the preset drop-down by asking a PresetLookAndFeel for colours, row geometry,
 * font and popup options, and by letting it paint into offscreen images whose pixels are read
 * back. Painted rows go through drawRow; the ink helpers then tell whether, and over which pixel
 * rows, something opaque landed in an area given by layoutMenuRow. Each test makes its own look
 * and images, so no state passes between them.
 */
#include "editor/PresetLookAndFeel.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
juce::Image blankImage (int width, int height)
{
    // The final true clears the image, so a pixel that nothing paints reads as fully transparent.
    return juce::Image (juce::Image::ARGB, width, height, true);
}

// The rows that hold ink (opaque pixels) in a region of an image; empty when none do.
juce::Range<int> inkRows (const juce::Image& image, juce::Rectangle<int> region)
{
    // An empty range starts at 0, so a union with it would stretch the result up to row 0; the
    // first hit therefore replaces it. Ink in rows 5 and 8 gives the range 5 to 9, length 4, with
    // the gap counted.
    juce::Range<int> rows;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith ({ y, y + 1 });

    return rows;
}

bool hasInk (const juce::Image& image, juce::Rectangle<int> region)
{
    return ! inkRows (image, region).isEmpty();
}

void drawRow (PresetLookAndFeel& look, const juce::Image& image, juce::Rectangle<int> area, bool active, bool highlighted,
              bool ticked, bool subMenu, const juce::String& text)
{
    // Image is a shared handle, so painting through the const reference still changes the caller's
    // pixels. The Graphics ends with this function, before the caller reads them.
    juce::Graphics g (image);
    look.drawPopupMenuItem (g, area, false, active, highlighted, ticked, subMenu, text, {}, nullptr, nullptr);
}
} // namespace

TEST (PresetLookAndFeel, ColoursLeaveTheBoxTransparentAndTheMenuDark)
{
    PresetLookAndFeel look;

    EXPECT_EQ (look.findColour (juce::ComboBox::outlineColourId), juce::Colour (0x00000000));
    EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0x00000000));
    EXPECT_EQ (look.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (62, 64, 66));
    EXPECT_EQ (look.menuCornerSize, 0.0f);

    auto image = blankImage (40, 30);
    {
        // The inner scope ends the Graphics, and with it the drawing, before the pixels are read.
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 40, 30);
    }
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (59, 65, 59));
    EXPECT_EQ (image.getPixelAt (20, 15), juce::Colour (59, 65, 59));
}

TEST (PresetLookAndFeel, RowGeometry)
{
    struct Case
    {
        juce::Rectangle<int> area;
        bool subMenu;
        juce::Rectangle<int> icon, text;
    };

    // In the first case the icon spans 6 to 24 and the text 24 to 291; with a sub-menu the text
    // stops at 281, giving up 10 for the arrow. In the last case a 1-pixel margin would leave a
    // height of -1, so it is held at 0, and the icon takes the 10 pixels of width that remain.
    const Case cases[] {
        { { 0, 0, 300, 22 }, false, { 6, 1, 18, 20 }, { 24, 1, 267, 20 } },
        { { 0, 0, 60, 22 }, false, { 4, 1, 18, 20 }, { 22, 1, 31, 20 } },    // inset 60 / 20 = 3
        { { 0, 0, 300, 22 }, true, { 6, 1, 18, 20 }, { 24, 1, 257, 20 } },   // arrow strip of 10
        { { 10, 40, 12, 1 }, false, { 11, 41, 10, 0 }, { 21, 41, 0, 0 } },   // nothing below 0
    };

    for (const auto& c : cases)
    {
        // The arrow size of 10.9 must give a strip 10 wide: the fraction is cut off, not rounded.
        const auto layout = PresetLookAndFeel::layoutMenuRow (c.area, c.subMenu, 10.9f);
        EXPECT_EQ (layout.iconArea, c.icon) << c.area.toString();
        EXPECT_EQ (layout.textArea, c.text) << c.area.toString();
        EXPECT_EQ (layout.arrowArea.getWidth(), c.subMenu ? 10 : 0);
    }
}

TEST (PresetLookAndFeel, BoxTextIsTheEmbeddedTypefaceAt36)
{
    PresetLookAndFeel look;
    juce::ComboBox box;

    const auto font = look.getComboBoxFont (box);
    // The expected name is read from the font data itself, so the test does not have to spell it
    // out.
    const auto embedded = juce::Typeface::createSystemTypefaceFor (BinaryData::VogieSemiBoldExpanded_ttf,
                                                                   BinaryData::VogieSemiBoldExpanded_ttfSize);

    EXPECT_EQ (font.getHeight(), 36.0f);
    EXPECT_EQ (font.getTypefaceName(), embedded->getName());
}

TEST (PresetLookAndFeel, RowsDrawWhiteTextAt14WithTheirTickAndArrow)
{
    PresetLookAndFeel look;
    // At 60 high the row has room for text at 36, so a wrong font size would show as taller ink
    // instead of being squeezed to fit.
    const juce::Rectangle<int> row (0, 0, 300, 60);
    const auto layout = PresetLookAndFeel::layoutMenuRow (row, true, 0.6f * look.getPopupMenuFont().getAscent());

    auto image = blankImage (300, 60);
    drawRow (look, image, row, true, false, true, true, "H");

    const auto text = inkRows (image, layout.textArea);
    EXPECT_LT (text.getLength(), 14) << "a capital at 14, not at the box's 36";
    EXPECT_GT (text.getLength(), 6);
    EXPECT_TRUE (hasInk (image, layout.iconArea)) << "tick";
    EXPECT_TRUE (hasInk (image, layout.arrowArea)) << "sub-menu arrow";

    // A column near the left edge should cross the solid stem of the H, where pixels are fully
    // covered and keep pure white instead of an antialiased blend.
    const auto centre = layout.textArea.getX() + 4;
    bool foundWhite = false;
    for (int y = text.getStart(); y < text.getEnd(); ++y)
        foundWhite = foundWhite || image.getPixelAt (centre, y) == juce::Colours::white;
    EXPECT_TRUE (foundWhite);
}

TEST (PresetLookAndFeel, OnlyAnActiveHighlightedRowIsFilled)
{
    PresetLookAndFeel look;
    const juce::Rectangle<int> row (0, 0, 300, 22);

    struct Case
    {
        bool active, highlighted, filled;
    };

    for (const auto& c : { Case { true, true, true }, Case { false, true, false }, Case { true, false, false } })
    {
        auto image = blankImage (300, 22);
        // Without text, tick or arrow, the fill is the only thing that can colour the pixel at (2,
        // 2).
        drawRow (look, image, row, c.active, c.highlighted, false, false, {});

        EXPECT_EQ (image.getPixelAt (2, 2), c.filled ? juce::Colour (59, 65, 59) : juce::Colour (0x00000000));
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0x00000000)) << "the fill leaves a 1-pixel margin";
    }
}

TEST (PresetLookAndFeel, MenuOpensRightOfTheBoxAtLeast800Wide)
{
    PresetLookAndFeel look;
    juce::ComboBox box;
    juce::Label label;
    box.setBounds (10, 20, 300, 40);

    const auto options = look.getOptionsForComboBoxPopupMenu (box, label);

    EXPECT_EQ (options.getMinimumWidth(), 800);
    // The box starts at x 10 and is 300 wide; the target area starts 50 further right, at 60, and
    // is 500 wide, while y 20 and height 40 are kept.
    EXPECT_EQ (options.getTargetScreenArea(), juce::Rectangle<int> (60, 20, 500, 40));
    EXPECT_EQ (options.getTargetComponent(), nullptr);
}
