/*
 * Each button stretches one frame of its public image over its target area. The constructors leave
 * that image null, so a button paints nothing until its owner assigns one, though it still takes
 * clicks.
 */
#include "editor/ImageButtons.h"

Retrotogglebutton::Retrotogglebutton (const juce::String& name) : juce::ToggleButton (name)
{
}

Retrotogglebutton::~Retrotogglebutton() = default;

void Retrotogglebutton::paintButton (juce::Graphics& g, bool, bool)
{
    if (! image.isValid())
        return;

    // Integer halving ignores the last row of an odd-height image: 101 rows give two frames of 50.
    const int frameHeight = image.getHeight() / 2;
    g.drawImage (image, 0, 0, getWidth(), getHeight(),
                 0, getToggleState() ? frameHeight : 0, image.getWidth(), frameHeight,
                 false);
}

RetroCircuitSimpleButton::RetroCircuitSimpleButton (const juce::String& name) : juce::Button (name)
{
}

RetroCircuitSimpleButton::~RetroCircuitSimpleButton() = default;

void RetroCircuitSimpleButton::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    if (! image.isValid())
        return;

    const int frameHeight = image.getHeight() / 2;
    g.drawImage (image, 0, 0, getWidth(), getHeight() / 2,
                 0, shouldDrawButtonAsDown ? frameHeight : 0, image.getWidth(), frameHeight,
                 false);
}
