// The film strips: knobs, the needle, switches, preset buttons and the LED meter images.
// Each strip has the frame count, frame size and frame meaning the editor reads it with.

#include "Strips.h"

#include "Layout.h"
#include "Skin.h"

#include <cmath>

namespace skin
{
namespace
{
using Image = juce::Image;
using G = juce::Graphics;

const float pi = juce::MathConstants<float>::pi;

// Knob strips whose frame m stands for the proportion m / multiplier of the range: the
// looks choose frame ceiling(proportion * multiplier), so frame m is the one shown when the
// value reaches m / multiplier. Frames beyond the rule's reach repeat its last picture.
Image continuousKnob (int width, int frameHeight, int frames, int multiplier, int firstFrame, float radius)
{
    return renderStrip (width, frameHeight, frames, [=] (G& g, int frame) {
        const int m = juce::jlimit (0, multiplier, frame - firstFrame);
        const auto centre = juce::Rectangle<float> ((float) width, (float) frameHeight).getCentre();
        drawBigKnob (g, centre, radius, knobAngle ((double) m / multiplier));
    }, true);
}

Image steppedKnob (int width, int frameHeight, int steps, float radius)
{
    return renderStrip (width, frameHeight, steps, [=] (G& g, int frame) {
        const auto centre = juce::Rectangle<float> ((float) width, (float) frameHeight).getCentre();
        drawPointerKnob (g, centre, radius, stepAngle (frame, steps));
    }, true);
}

// The small knobs of the top bar (64 x 64 frames) carry their own value ring, since their
// neighbours leave no room on the panel for a printed scale.
enum class Ring { fromMinimum, fromMaximum, fromCentre };

Image smallKnob (int frames, Ring ring)
{
    return renderStrip (64, 64, frames, [=] (G& g, int frame) {
        double p;
        if (ring == Ring::fromCentre)
        {
            // Frame 0 is the midpoint; 1 to 64 step below it, 65 to 128 above it.
            if (frame == 0)
                p = 0.5;
            else if (frame <= 64)
                p = (64 - frame) / 128.0;
            else
                p = juce::jmin (frame, 128) / 128.0;
        }
        else
        {
            p = juce::jmin (frame, 58) / 58.0;
        }

        const float angle = knobAngle (p);
        const float from = ring == Ring::fromMinimum ? knobAngle (0.0) : ring == Ring::fromMaximum ? knobAngle (1.0) : 0.0f;
        drawSmallKnob (g, { 32.0f, 32.0f }, 17.0f, angle, from, angle);
    }, true);
}

// The gain-reduction needle. Frames are 567 x 306 but shown stretched over 649 x 324 design
// units, so each is drawn in design units and squeezed to the frame.
void drawNeedleFrame (G& g, int frame)
{
    const auto& bounds = placement ("gainReductionNeedle").bounds;
    g.addTransform (juce::AffineTransform::scale (567.0f / (float) bounds.getWidth(), 306.0f / (float) bounds.getHeight()));
    const auto pivot = needlePivot - bounds.getPosition().toFloat();
    const float angle = needleAngle (frame);

    juce::Path needle;
    needle.startNewSubPath (polar (pivot, 150.0f, angle));
    needle.lineTo (polar (pivot, 300.0f, angle));

    // Shadow on the face: light from the top left, the face a few millimetres behind.
    for (int i = 6; i >= 1; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.05f));
        g.strokePath (needle, juce::PathStrokeType (2.5f + 2.2f * (float) i), juce::AffineTransform::translation (7.0f, 10.0f));
    }

    // Tapered black needle with a thin red tip.
    juce::Path blade;
    const auto base = polar (pivot, 140.0f, angle);
    const auto tip = polar (pivot, 302.0f, angle);
    const auto side = juce::Point<float> (std::cos (angle), std::sin (angle));
    blade.startNewSubPath (base + side * 3.2f);
    blade.lineTo (tip + side * 0.9f);
    blade.lineTo (tip - side * 0.9f);
    blade.lineTo (base - side * 3.2f);
    blade.closeSubPath();
    g.setColour (juce::Colour (0xff141210));
    g.fillPath (blade);

    juce::Path redTip;
    redTip.startNewSubPath (polar (pivot, 262.0f, angle));
    redTip.lineTo (polar (pivot, 301.0f, angle));
    g.setColour (palette::faceRed);
    g.strokePath (redTip, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The black dome that hides the pivot.
    const float domeRadius = 150.0f;
    circleShadow (g, pivot.translated (6.0f, 10.0f), domeRadius, 18.0f, 0.55f);
    const auto dome = juce::Rectangle<float> (2 * domeRadius, 2 * domeRadius).withCentre (pivot);
    juce::ColourGradient satin (juce::Colour (0xff4a4a4e), pivot.translated (-50.0f, -domeRadius), juce::Colour (0xff0c0c0e),
                                pivot.translated (40.0f, 0.0f), false);
    g.setGradientFill (satin);
    g.fillEllipse (dome);
    fillAngular (g, pivot, domeRadius - 3.0f, domeRadius, [] (float a) {
        const float l = lightFacing (a);
        return juce::Colour::greyLevel (0.05f + 0.6f * l * l);
    }, 360);

    // Faint reflection on the window glass.
    juce::Path glare;
    glare.startNewSubPath (0.0f, 0.0f);
    glare.lineTo (360.0f, 0.0f);
    glare.lineTo (150.0f, 324.0f);
    glare.lineTo (0.0f, 324.0f);
    glare.closeSubPath();
    juce::ColourGradient glass (juce::Colours::white.withAlpha (0.07f), { 0.0f, 0.0f }, juce::Colours::white.withAlpha (0.0f),
                                { 260.0f, 200.0f }, false);
    g.setGradientFill (glass);
    g.fillPath (glare);
}

// Two-frame strips: frame 0 (off or released) on top, frame 1 (on or pressed) below.
Image twoFrames (int width, int frameHeight, const std::function<void (G&, bool)>& draw)
{
    return renderStrip (width, frameHeight, 2, [&] (G& g, int frame) { draw (g, frame == 1); }, false);
}

Image lampSwitch (const juce::String& legend, float legendHeight)
{
    return twoFrames (100, 87, [=] (G& g, bool on) { drawLampButton (g, { 9.0f, 7.0f, 80.0f, 68.0f }, legend, legendHeight, on); });
}

void drawToggle (G& g, juce::Point<float> c, bool up)
{
    // Hex nut and bushing.
    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        const auto p = polar (c, 34.0f, pi / 6.0f + (float) i * pi / 3.0f);
        if (i == 0)
            nut.startNewSubPath (p);
        else
            nut.lineTo (p);
    }
    nut.closeSubPath();
    circleShadow (g, c.translated (4.0f, 7.0f), 33.0f, 8.0f, 0.7f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d8dc), c.translated (-30.0f, -30.0f), juce::Colour (0xff505055),
                                             c.translated (30.0f, 30.0f), false));
    g.fillPath (nut);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (nut, juce::PathStrokeType (1.2f));
    for (int i = 0; i < 6; ++i)
    {
        juce::Path edge;
        edge.startNewSubPath (c);
        edge.lineTo (polar (c, 34.0f, pi / 6.0f + (float) i * pi / 3.0f));
        g.setColour (juce::Colours::white.withAlpha (i < 3 ? 0.0f : 0.08f));
        g.strokePath (edge, juce::PathStrokeType (1.0f));
    }
    const auto bushing = juce::Rectangle<float> (36.0f, 36.0f).withCentre (c);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a2a2c), bushing.getTopLeft(), juce::Colour (0xffb0b0b6),
                                             bushing.getBottomRight(), false));
    g.fillEllipse (bushing);
    const auto hole = bushing.reduced (6.0f);
    g.setColour (juce::Colour (0xff060606));
    g.fillEllipse (hole);

    // Bat lever, seen from the front: tapering towards the pivot, a ball at the end.
    const float length = 74.0f * (up ? -1.0f : 1.0f);
    const auto end = c.translated (0.0f, length);
    juce::Path lever;
    lever.startNewSubPath (c.x - 7.0f, c.y);
    lever.lineTo (end.x - 10.0f, end.y);
    lever.lineTo (end.x + 10.0f, end.y);
    lever.lineTo (c.x + 7.0f, c.y);
    lever.closeSubPath();
    const auto ball = juce::Rectangle<float> (28.0f, 28.0f).withCentre (end);

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillPath (lever, juce::AffineTransform::translation (9.0f, 13.0f));
    circleShadow (g, end.translated (9.0f, 13.0f), 14.0f, 6.0f, 0.55f);

    juce::ColourGradient metal (juce::Colour (0xff6a6a70), { c.x - 12.0f, 0.0f }, juce::Colour (0xff6a6a70), { c.x + 12.0f, 0.0f }, false);
    metal.addColour (0.3, juce::Colour (0xfff4f4f6));
    metal.addColour (0.55, juce::Colour (0xffa8a8ae));
    metal.addColour (0.85, juce::Colour (0xff3a3a3e));
    g.setGradientFill (metal);
    g.fillPath (lever);
    juce::ColourGradient sphere (juce::Colours::white, ball.getCentre().translated (-5.0f, -6.0f), juce::Colour (0xff404044),
                                 ball.getCentre().translated (13.0f, 10.0f), true);
    sphere.addColour (0.4, juce::Colour (0xffb8b8be));
    g.setGradientFill (sphere);
    g.fillEllipse (ball);
}

Image powerSwitch()
{
    return twoFrames (226, 234, [] (G& g, bool on) {
        drawToggle (g, { 78.0f, 120.0f }, on);
        drawJewel (g, { 172.0f, 120.0f }, 32.0f, palette::lampRed, on, 1.6f);
    });
}

Image prePostSwitch()
{
    // Two lamps: the left one (pre) lit in the upper frame, the right one (post) in the lower.
    return twoFrames (168, 73, [] (G& g, bool post) {
        drawJewel (g, { 42.0f, 35.0f }, 25.0f, palette::amber, ! post, 1.4f);
        drawJewel (g, { 126.0f, 35.0f }, 25.0f, palette::amber, post, 1.4f);
    });
}

juce::Path triangleGlyph (bool pointsRight)
{
    juce::Path p;
    if (pointsRight)
        p.addTriangle (0.0f, 0.0f, 10.0f, 6.0f, 0.0f, 12.0f);
    else
        p.addTriangle (10.0f, 0.0f, 0.0f, 6.0f, 10.0f, 12.0f);
    return p;
}

juce::Path saveGlyph()
{
    // An arrow down into a tray.
    juce::Path p;
    p.addRectangle (4.5f, 0.0f, 3.0f, 6.0f);
    p.addTriangle (1.5f, 5.5f, 10.5f, 5.5f, 6.0f, 10.0f);
    p.addRectangle (0.0f, 10.5f, 1.6f, 1.5f);
    p.addRectangle (10.4f, 10.5f, 1.6f, 1.5f);
    p.addRectangle (0.0f, 12.0f, 12.0f, 1.6f);
    return p;
}

juce::Path crossGlyph()
{
    juce::Path line;
    line.addRectangle (-1.0f, -6.5f, 2.0f, 13.0f);
    juce::Path p;
    p.addPath (line, juce::AffineTransform::rotation (pi / 4.0f));
    p.addPath (line, juce::AffineTransform::rotation (-pi / 4.0f));
    return p;
}

juce::Path gearGlyph()
{
    juce::Path p;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i)
    {
        const float a0 = (float) i * pi / teeth;
        const float r = (i % 2 == 0) ? 10.0f : 7.6f;
        const auto p0 = polar ({}, r, a0 - pi / teeth * 0.42f);
        const auto p1 = polar ({}, r, a0 + pi / teeth * 0.42f);
        if (i == 0)
            p.startNewSubPath (p0);
        else
            p.lineTo (p0);
        p.lineTo (p1);
    }
    p.closeSubPath();
    p.addEllipse (-3.5f, -3.5f, 7.0f, 7.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

Image presetButton (juce::Rectangle<float> cap, const juce::Path& glyph)
{
    return twoFrames (60, 60, [=] (G& g, bool pressed) { drawKeycap (g, cap, glyph, pressed); });
}

// 141 frames of 4 x 140: frame k lights rows 140 - k to 138; frames 0 and 1 are empty,
// 139 and 140 light rows 0 to 138. Unlit pixels are transparent, lit ones orange, a shade
// deeper in the outer columns so the stretched bar reads as a rounded light.
Image meterLed()
{
    Image strip (Image::ARGB, 4, 141 * 140, true, juce::SoftwareImageType());
    const juce::Colour outer (0xffe8700c);
    for (int k = 0; k < 141; ++k)
        for (int row = juce::jmax (0, 140 - k); row <= 138; ++row)
            for (int x = 0; x < 4; ++x)
                strip.setPixelAt (x, k * 140 + row, (x == 0 || x == 3) ? outer : palette::ledOrange);
    return strip;
}

// 4 x 2, opaque red in four shades: lighter on the top row, darker in the right-hand column.
Image clipLed()
{
    Image lamp (Image::RGB, 4, 2, false, juce::SoftwareImageType());
    for (int x = 0; x < 4; ++x)
    {
        const bool right = x == 3;
        lamp.setPixelAt (x, 0, right ? juce::Colour (0xffd8322a) : juce::Colour (0xffff5a48));
        lamp.setPixelAt (x, 1, right ? juce::Colour (0xff9a1810) : juce::Colour (0xffd42a1e));
    }
    return lamp;
}
} // namespace

const std::vector<juce::String>& imageFileNames()
{
    static const std::vector<juce::String> names {
        "autoG.png", "knob_bidirectional.png", "knob_reverse.png", "knob.png", "ThreshKnob.png",
        "button_settings_151x72.png", "clip_led.png", "DecayKnob.png", "Delete_60x60.png", "FGainKnob.png",
        "prepostB.png", "FKnob.png", "HmodeOnOff.png", "LeftPreset_60x60.png", "Light_OffOn.png", "meter_led.png",
        "OutputKnob.png", "PowerOffOn.png", "Qor_Back.png", "RatioKnob.png", "RightPreset_60x60.png",
        "Save_60x60.png", "ultrX.png", "VU_Needle.png",
    };
    return names;
}

juce::Image makeStrip (const juce::String& name)
{
    if (name == "OutputKnob.png")
        return continuousKnob (237, 232, 60, 58, 0, 74.0f);
    if (name == "ThreshKnob.png")
        return continuousKnob (235, 240, 60, 59, 0, 74.0f);
    if (name == "FKnob.png")
        return continuousKnob (226, 245, 60, 59, 0, 70.0f);
    if (name == "FGainKnob.png")
        return continuousKnob (202, 213, 60, 58, 1, 62.0f);
    if (name == "DecayKnob.png")
        return steppedKnob (232, 221, 6, 86.0f);
    if (name == "RatioKnob.png")
        return steppedKnob (229, 229, 5, 86.0f);
    if (name == "knob_bidirectional.png")
        return smallKnob (130, Ring::fromCentre);
    if (name == "knob_reverse.png")
        return smallKnob (60, Ring::fromMaximum);
    if (name == "knob.png")
        return smallKnob (60, Ring::fromMinimum);
    if (name == "VU_Needle.png")
        return renderStrip (567, 306, 60, drawNeedleFrame, true);
    if (name == "Light_OffOn.png")
        return lampSwitch ("IN", 24.0f);
    if (name == "autoG.png")
        return lampSwitch ("AUTO", 20.0f);
    if (name == "ultrX.png")
        return lampSwitch ("ULTRA", 18.0f);
    if (name == "HmodeOnOff.png")
        return twoFrames (179, 146, [] (G& g, bool on) { drawLampButton (g, { 12.0f, 10.0f, 152.0f, 120.0f }, "HAMMER", 27.0f, on); });
    if (name == "PowerOffOn.png")
        return powerSwitch();
    if (name == "prepostB.png")
        return prePostSwitch();
    if (name == "LeftPreset_60x60.png")
        return presetButton ({ 7.0f, 13.0f, 33.0f, 33.0f }, triangleGlyph (false));
    if (name == "RightPreset_60x60.png")
        return presetButton ({ 20.0f, 13.0f, 33.0f, 33.0f }, triangleGlyph (true));
    if (name == "Save_60x60.png")
        return presetButton ({ 7.0f, 13.0f, 33.0f, 33.0f }, saveGlyph());
    if (name == "Delete_60x60.png")
        return presetButton ({ 16.0f, 13.0f, 33.0f, 33.0f }, crossGlyph());
    if (name == "button_settings_151x72.png")
        return twoFrames (84, 84, [] (G& g, bool pressed) { drawKeycap (g, { 20.0f, 20.0f, 44.0f, 44.0f }, gearGlyph(), pressed); });
    if (name == "meter_led.png")
        return meterLed();
    if (name == "clip_led.png")
        return clipLed();
    return {};
}
} // namespace skin
