#pragma once

// Buttons drawn from a two-frame strip: the upper half of the image is the off or
// released picture, the lower half the on or pressed one. No text, outline or hover.

#include <juce_gui_basics/juce_gui_basics.h>

// A switch: shows the frame of its toggle state over its whole area.
class Retrotogglebutton : public juce::ToggleButton
{
public:
    explicit Retrotogglebutton (const juce::String& name);
    ~Retrotogglebutton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Retrotogglebutton)
};

// A push button: shows the pressed frame while held down, drawn into the upper half of
// its bounds only; the lower half shows what is behind it but still takes clicks.
class RetroCircuitSimpleButton : public juce::Button
{
public:
    explicit RetroCircuitSimpleButton (const juce::String& name);
    ~RetroCircuitSimpleButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RetroCircuitSimpleButton)
};
