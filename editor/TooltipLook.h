#pragma once

// The tooltip window's look: a dark, slightly see-through box with a faint rounded
// outline and one line of large white text, below the mouse and starting 50 pixels to
// its left. The box is measured with a 30-high font and the text drawn 40 high.

#include <juce_gui_basics/juce_gui_basics.h>

class CustomLookAndFeelTT : public juce::LookAndFeel_V2
{
public:
    CustomLookAndFeelTT();
    ~CustomLookAndFeelTT() override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeelTT)
};
