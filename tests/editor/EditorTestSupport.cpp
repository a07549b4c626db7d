/*
 * Makes drawing testable by encoding frame numbers as colours, and supplies rendering, mouse
 * events, message loop time and a settings redirect. A test draws with a strip from numberedStrip,
 * renders the component and decodes a pixel with frameNumberAt. The redirect works through an
 * environment variable, so it affects the whole process.
 */
#include "EditorTestSupport.h"

#include <cstdlib>

namespace editor_testing
{
namespace
{
const juce::Colour leftoverColour (10, 200, 30);

juce::Colour colourOfFrame (int frame)
{
    // Red holds the low byte and green the rest: frame 300 becomes red 44, green 1, and reads back
    // as 44 + 256. The decoder accepts green up to 1, so frames 0 to 511 survive the round trip.
    return juce::Colour (static_cast<juce::uint8> (frame & 0xff), static_cast<juce::uint8> (frame >> 8), 77);
}
} // namespace

juce::Image numberedStrip (int numFrames, int frameWidth, int frameHeight, int extraRows)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, numFrames * frameHeight + extraRows, true);
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        g.setColour (colourOfFrame (frame));
        g.fillRect (0, frame * frameHeight, frameWidth, frameHeight);
    }

    g.setColour (leftoverColour);
    g.fillRect (0, numFrames * frameHeight, frameWidth, extraRows);
    return strip;
}

int frameNumberAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);

    if (pixel.getAlpha() == 0)
        return -1;

    // Must come before the next check, which would report this colour as -3 because its green is
    // 200.
    if (pixel == leftoverColour)
        return -2;

    if (pixel.getAlpha() != 255 || pixel.getBlue() != 77 || pixel.getGreen() > 1)
        return -3;

    return pixel.getRed() + 256 * pixel.getGreen();
}

juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys modifiers, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    // Press and current position and time are equal and the drag flag is false, so this reads as a
    // click without movement.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, numberOfClicks, false);
}

void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{
constexpr const char* settingsVariable = "VESMOR_SETTINGS_FOLDER";
} // namespace

// The old value is copied before setenv can invalidate the pointer from getenv. The flag tells an
// unset variable from an empty one.
ScopedSettingsFolder::ScopedSettingsFolder (const juce::File& folder)
    : hadPrevious (std::getenv (settingsVariable) != nullptr),
      previous (hadPrevious ? juce::String (std::getenv (settingsVariable)) : juce::String())
{
    setenv (settingsVariable, folder.getFullPathName().toRawUTF8(), 1);
}

ScopedSettingsFolder::~ScopedSettingsFolder()
{
    if (hadPrevious)
        setenv (settingsVariable, previous.toRawUTF8(), 1);
    else
        unsetenv (settingsVariable);
}
} // namespace editor_testing
