#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the preset box and its menu: the box has no background or outline of its
// own (the panel shows through), its text is in the embedded typeface, and the menu is
// flat and dark with white rows.
class PresetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Where one menu row draws its tick, sub-menu arrow and text.
    struct MenuRowLayout
    {
        juce::Rectangle<int> iconArea;
        juce::Rectangle<int> arrowArea; // empty unless the row opens a sub-menu
        juce::Rectangle<int> textArea;
    };

    PresetLookAndFeel();
    ~PresetLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    static MenuRowLayout layoutMenuRow (juce::Rectangle<int> area, bool hasSubMenu, float arrowHeight);

    static const juce::Colour menuColour;

    float menuCornerSize = 0.0f;

private:
    static juce::Font makeEmbeddedFont();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLookAndFeel)
};
