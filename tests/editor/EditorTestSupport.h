#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace editor_testing
{
// A film strip whose frame i is filled with the colour that frameNumberAt reads back as
// i; rows below the last whole frame are filled in a colour that reads as -2.
juce::Image numberedStrip (int numFrames, int frameWidth, int frameHeight, int extraRows = 0);

// The frame number at a pixel of a render of a numbered strip: -1 for a transparent
// pixel, -2 for the leftover rows, -3 for any other colour.
int frameNumberAt (const juce::Image& render, int x, int y);

// A component painted, children included, into an ARGB image at scale 1.
juce::Image render (juce::Component& component);

// A mouse event at a position of a component, as the desktop's main mouse would send it.
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys modifiers = {}, int numberOfClicks = 1);

// Runs the message loop for a while (timers, animations, async updates).
void runMessageLoop (int milliseconds);

// Keeps the editor's settings file in `folder` while it lives (editors opened meanwhile,
// and programs started meanwhile), then gives the previous setting back.
class ScopedSettingsFolder
{
public:
    explicit ScopedSettingsFolder (const juce::File& folder);
    ~ScopedSettingsFolder();

    ScopedSettingsFolder (const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator= (const ScopedSettingsFolder&) = delete;

private:
    bool hadPrevious;
    juce::String previous;
};
} // namespace editor_testing
