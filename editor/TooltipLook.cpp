/*
 * Sizes and paints the tooltip window. getTooltipBounds derives the box from the text and the
 * mouse position, and drawTooltip later fills whatever size it is given, so the two share no state
 * and must agree through the constants below.
 */
#include "editor/TooltipLook.h"

#include <algorithm>

namespace
{
constexpr float measuringFontHeight = 30.0f;
constexpr float drawingFontHeight = 40.0f;
constexpr int singleLineLimit = 255;
constexpr int margin = 20;
constexpr int tallestLayout = 180;
} // namespace

CustomLookAndFeelTT::CustomLookAndFeelTT() = default;
CustomLookAndFeelTT::~CustomLookAndFeelTT() = default;

juce::Rectangle<int> CustomLookAndFeelTT::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                            juce::Rectangle<int>)
{
    const juce::Font font (measuringFontHeight, juce::Font::plain);
    const int textWidth = font.getStringWidth (tipText);

    int width, height;

    // A text 254 wide gets a box of 274; from 255 on the width stays at 275 and wrapping decides
    // the height.
    if (textWidth < singleLineLimit)
    {
        width = textWidth + margin;
        height = static_cast<int> (font.getHeight() + static_cast<float> (margin));
    }
    else
    {
        juce::AttributedString text;
        text.setJustification (juce::Justification::centredLeft);
        text.append (tipText, font, juce::Colours::white);

        juce::TextLayout layout;
        layout.createLayout (text, static_cast<float> (singleLineLimit));

        width = singleLineLimit + margin;
        // The cap applies before the margin, so the tallest box is 200.
        height = std::min (static_cast<int> (layout.getHeight()), tallestLayout) + margin;
    }

    // Deliberately not kept inside the parent area or the screen.
    return { screenPos.x - 50, screenPos.y + 50, width, height };
}

void CustomLookAndFeelTT::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (juce::Colours::black.withAlpha (0.9f));

    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 5.0f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (drawingFontHeight, juce::Font::plain));
    // A text measured at 150 gets a 170-wide box with 160 to draw in, but needs about 200 at this
    // height, so drawFittedText squeezes or shortens it.
    g.drawFittedText (text, 5, 2, width - 10, height - 4, juce::Justification::centredLeft, 1);
}
