/*
 * Draws a combo box's drop-down menu and chooses the box's font and the menu's position. Opening
 * the box asks for the popup options first; the menu window then paints its background and its
 * rows through the two drawing overrides. Row geometry is worked out apart from the drawing, in
 * layoutMenuRow, which touches no state.
 */
#include "editor/PresetLookAndFeel.h"

#include "BinaryData.h"

const juce::Colour PresetLookAndFeel::menuColour (59, 65, 59);

PresetLookAndFeel::PresetLookAndFeel()
{
    setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    // This colour does not fill the menu; drawPopupMenuBackground paints menuColour instead.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (62, 64, 66));
}

PresetLookAndFeel::~PresetLookAndFeel() = default;

juce::Font PresetLookAndFeel::makeEmbeddedFont()
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::VogieSemiBoldExpanded_ttf,
                                                                BinaryData::VogieSemiBoldExpanded_ttfSize));
}

void PresetLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (menuColour);
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), menuCornerSize);
}

// An 800 x 30 row at the origin with an arrow height of 8.4 gives an icon area from x = 6 to 24,
// text from 24 to 783 and an arrow area from 786 to 794. The order of the cuts matters, since each
// one takes from what the last left over.
PresetLookAndFeel::MenuRowLayout PresetLookAndFeel::layoutMenuRow (juce::Rectangle<int> area, bool hasSubMenu, float arrowHeight)
{
    MenuRowLayout layout;
    auto r = area.reduced (1);

    const auto inset = juce::jmin (5, area.getWidth() / 20);
    r.reduce (inset, 0);

    layout.iconArea = r.removeFromLeft (juce::jmin (18, r.getWidth()));

    if (hasSubMenu)
        layout.arrowArea = r.removeFromRight (static_cast<int> (arrowHeight));

    r.removeFromRight (3);
    layout.textArea = r;
    return layout;
}

void PresetLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // The preset menu has no separators; any other menu drawn with this look gets the
    // base look's.
    if (isSeparator)
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                           text, shortcutKeyText, icon, textColour);
        return;
    }

    // The fill matches the menu background, so only the text colour can set a highlighted row
    // apart. A disabled row is drawn in white like the rest.
    if (isActive && isHighlighted)
    {
        g.setColour (menuColour);
        g.fillRoundedRectangle (area.reduced (1).toFloat(), menuCornerSize);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (juce::Colours::white);
    }

    auto font = makeEmbeddedFont();
    // The cap only lowers the height; a smaller font stays as it is.
    if (font.getHeight() > 36.0f)
        font.setHeight (36.0f);
    g.setFont (font);

    // The arrow is sized from the look's menu font, not the embedded one, so changing the row
    // typeface leaves it alone.
    const auto arrowHeight = 0.6f * getPopupMenuFont().getAscent();
    const auto layout = layoutMenuRow (area, hasSubMenu, arrowHeight);

    if (isTicked)
    {
        // An 18-wide icon area loses 3 on each side, leaving 12 for the tick, which keeps its
        // proportions.
        const auto tickArea = layout.iconArea.reduced (layout.iconArea.getWidth() / 5, 0).toFloat();
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    if (hasSubMenu)
    {
        const auto x = static_cast<float> (layout.arrowArea.getX());
        const auto centreY = static_cast<float> (layout.arrowArea.getY() + layout.arrowArea.getHeight() / 2);

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowHeight * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    g.drawFittedText (text, layout.textArea, juce::Justification::centredLeft, 1);
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeEmbeddedFont().withHeight (36.0f);
}

juce::PopupMenu::Options PresetLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    const auto bounds = box.getScreenBounds();

    // The target area is in screen coordinates. It keeps the box's top and height so that the menu
    // opens next to the box, but starts 50 further right.
    return juce::PopupMenu::Options()
        .withMinimumWidth (800)
        .withTargetScreenArea ({ bounds.getX() + 50, bounds.getY(), 500, bounds.getHeight() });
}
