// The front panel: every legend, scale and window sits where the editor places its
// control (Layout.h), so the controls line up with their markings at every window size.

#include "Panel.h"

#include "Layout.h"
#include "Skin.h"

#include <cmath>

namespace skin
{
namespace
{
using G = juce::Graphics;
using P = juce::Point<float>;

const float pi = juce::MathConstants<float>::pi;
const int oversampling = 2;

// Section boundaries: preset bar on top, output column left, equaliser right.
const float topBarBottom = 164.0f;
// The dividers place the two vertical grooves and also centre the product name: drawPrint takes
// their mean, (300 + 1195) / 2 = 747.5. Moving one shifts the middle legends but not the knobs,
// whose places come from Layout.h.
const float leftDivider = 300.0f;
const float rightDivider = 1195.0f;

// Every layer drawn through here has the full panel size, so the drawing functions work in design
// units directly and flatten can lay each result at 0, 0 without any offset.
juce::Image newLayer (const std::function<void (G&)>& draw) { return render (panelWidth, panelHeight, draw, oversampling); }

// Brushed aluminium, anodised dark: long horizontal grain, a little lighter towards the top.
juce::Image brushedMetal()
{
    // The image is left uncleared because the loop below writes each of its pixels.
    juce::Image metal (juce::Image::ARGB, panelWidth, panelHeight, false, juce::SoftwareImageType());
    // The fixed seed makes the grain identical on every run. The order of the draws matters too: a
    // row takes one number per column and then two for its own offset, so an added or dropped call
    // changes all the metal drawn after it.
    juce::Random random (0x5e5a0f);
    std::vector<float> grain ((size_t) panelWidth), smooth ((size_t) panelWidth);

    // Moving average over 2 * radius + 1 samples, kept as a running sum so that the cost per
    // sample does not grow with the radius. Beyond the ends the edge sample repeats: with radius
    // 30 the first of the 61 samples counts 31 times at x = 0. The two vectors must be different,
    // since samples behind x are still read after their positions in the output have been written.
    auto boxBlur = [&] (std::vector<float>& from, std::vector<float>& to, int radius) {
        float sum = 0.0f;
        const int n = (int) from.size();
        for (int x = -radius; x <= radius; ++x)
            sum += from[(size_t) juce::jlimit (0, n - 1, x)];
        for (int x = 0; x < n; ++x)
        {
            to[(size_t) x] = sum / (float) (2 * radius + 1);
            sum += from[(size_t) juce::jlimit (0, n - 1, x + radius + 1)] - from[(size_t) juce::jlimit (0, n - 1, x - radius)];
        }
    };

    juce::Image::BitmapData pixels (metal, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < panelHeight; ++y)
    {
        for (auto& v : grain)
            v = random.nextFloat() * 2.0f - 1.0f;
        // Two box passes act as one triangular filter, which leaves no hard window edges in the
        // streaks, and the result ends up back in grain. Averaging shrinks the noise to a
        // deviation of about 0.06, which is why it is multiplied by 40 below: that gives roughly
        // 2.4 grey levels.
        boxBlur (grain, smooth, 30);
        boxBlur (smooth, grain, 30);

        // One offset for the whole row, which makes the grain run horizontally. The sum of two
        // random numbers minus one lies between -1 and 1 and favours the middle, so rows near the
        // limit of 1.6 levels are rare.
        const float row = (random.nextFloat() + random.nextFloat() - 1.0f) * 1.6f;
        const float base = 50.0f - 11.0f * (float) y / (float) panelHeight;
        for (int x = 0; x < panelWidth; ++x)
        {
            const float l = base + row + grain[(size_t) x] * 40.0f;
            // Clamping comes before the narrowing to eight bits, where a value outside 0 to 255
            // would wrap round. Green gets one level and blue three more than red, for a slightly
            // cool grey.
            auto level = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v)); };
            pixels.setPixelColour (x, y, juce::Colour (level (l), level (l + 1.0f), level (l + 3.0f)));
        }
    }
    return metal;
}

// Engraved line: a dark stroke with a fainter light one beside it, 1.5 units to the right of a
// vertical line or below any other. Only these two shifts exist, so it suits lines along the axes;
// the left divider at x = 300 gets its light edge at 301.5.
void groove (G& g, P from, P to)
{
    const bool vertical = std::abs (to.x - from.x) < 1.0f;
    const P shift = vertical ? P (1.5f, 0.0f) : P (0.0f, 1.5f);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.drawLine ({ from, to }, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.13f));
    g.drawLine ({ from + shift, to + shift }, 1.2f);
}

void drawMetalDetails (G& g)
{
    // Preset bar: a darker strip along the top edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.32f), 0.0f, 0.0f,
                                             juce::Colours::black.withAlpha (0.22f), 0.0f, topBarBottom, false));
    g.fillRect (0.0f, 0.0f, (float) panelWidth, topBarBottom);
    groove (g, { 0.0f, topBarBottom }, { (float) panelWidth, topBarBottom });
    groove (g, { leftDivider, topBarBottom + 2.0f }, { leftDivider, (float) panelHeight });
    groove (g, { rightDivider, topBarBottom + 2.0f }, { rightDivider, (float) panelHeight });

    // Bevelled edge of the plate.
    for (int i = 0; i < 6; ++i)
    {
        // Each pass moves one unit inwards and fades: the light edges go from 0.10 to 0.025 and
        // the dark ones from 0.45 to 0.10. The steps are tuned to six passes; at t = 7 both alphas
        // would be negative.
        const float t = (float) i;
        g.setColour (juce::Colours::white.withAlpha (0.10f - 0.015f * t));
        g.drawLine (t, t, (float) panelWidth - t, t, 1.0f);
        g.drawLine (t, t, t, (float) panelHeight - t, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.45f - 0.07f * t));
        g.drawLine (t, (float) panelHeight - t - 0.5f, (float) panelWidth - t, (float) panelHeight - t - 0.5f, 1.0f);
        g.drawLine ((float) panelWidth - t - 0.5f, t, (float) panelWidth - t - 0.5f, (float) panelHeight - t, 1.0f);
    }
}

// ---------------------------------------------------------------------------------------
// Windows: the gain-reduction meter, the LED meters and the preset display.

void drawMeterFace (G& g)
{
    const auto window = placement ("gainReductionNeedle").bounds.toFloat();
    const auto bezel = window.expanded (18.0f);

    rectShadow (g, bezel.translated (6.0f, 10.0f), 24.0f, 22.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3c40), bezel.getTopLeft(), juce::Colour (0xff080809),
                                             bezel.getBottomRight(), false));
    g.fillRoundedRectangle (bezel, 22.0f);
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawRoundedRectangle (bezel.reduced (1.0f), 21.0f, 1.5f);

    // Chrome lip around the glass.
    const auto lip = window.expanded (5.0f);
    // This gradient runs from dark to light, against the bezel's light to dark, so the lip reads
    // as sloping inwards to the glass.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1a1a1c), lip.getTopLeft(), juce::Colour (0xffc8c8cc),
                                             lip.getBottomRight(), false));
    g.fillRoundedRectangle (lip, 8.0f);

    // Backlit face: warm amber, brightest low in the middle where the lamps sit.
    const P glow { window.getCentreX(), window.getBottom() - 40.0f };
    // Radial gradient whose second point sets the radius, here about 462 units. It lies 40 units
    // left of the window, so the top corners, some 431 units from the glow, reach only about 93 %
    // of the way to the darkest amber.
    juce::ColourGradient face (juce::Colour (0xfffff0c4), glow, juce::Colour (0xffc98a3a), { window.getX() - 40.0f, window.getY() }, true);
    face.addColour (0.45, juce::Colour (0xfff7d28e));
    face.addColour (0.8, juce::Colour (0xffe2a858));
    g.setGradientFill (face);
    g.fillRoundedRectangle (window, 4.0f);

    const auto ink = palette::faceInk;
    const float arcRadius = 272.0f;
    // Converts decibels of reduction to a linear value and passes it through the needle's own
    // frame rounding, so marks sit at angles the needle can really show. For 10 dB: 0.316 * 60 =
    // 18.97, frame 18, about 18.3 degrees right of vertical. For 0 dB the value 60 is limited to
    // frame 59, the left end at -47 degrees.
    const auto dbAngle = [] (double db) { return needleAngle (needleFrame (std::pow (10.0, -db / 20.0))); };

    juce::Path arc;
    arc.addCentredArc (needlePivot.x, needlePivot.y, arcRadius, arcRadius, 0.0f, needleAngle (59), needleAngle (0), true);
    g.setColour (ink);
    g.strokePath (arc, juce::PathStrokeType (2.4f));

    // Heavy reduction: a red band from 10 dB to the end of the scale.
    juce::Path red;
    // A 7-unit stroke centred 4.5 units outside the arc covers radii 273 to 280, so the band rests
    // on the outer edge of the ink line instead of hiding it.
    red.addCentredArc (needlePivot.x, needlePivot.y, arcRadius + 4.5f, arcRadius + 4.5f, 0.0f, dbAngle (10.0), needleAngle (0), true);
    g.setColour (palette::faceRed);
    g.strokePath (red, juce::PathStrokeType (7.0f));

    const auto tick = [&] (float angle, float length, float width, juce::Colour colour) {
        g.setColour (colour);
        g.drawLine ({ polar (needlePivot, arcRadius, angle), polar (needlePivot, arcRadius + length, angle) }, width);
    };

    // Long ticks end at radius 272 + 24 = 296, which leaves room for numerals centred at 318.
    const auto numerals = fonts().legendFont (30.0f);
    for (double db : { 0.0, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0, 20.0 })
    {
        const auto colour = db >= 10.0 ? palette::faceRed : ink;
        tick (dbAngle (db), 24.0f, 2.6f, colour);
        drawText (g, juce::String ((int) db), numerals, polar (needlePivot, 318.0f, dbAngle (db)), colour);
    }
    // The 30 dB mark falls on frame 1, about 45.4 degrees, just short of the arc's end, where
    // frame 0 stands for any stronger reduction.
    for (double db : { 0.5, 1.5, 4.0, 6.0, 8.0, 15.0, 30.0 })
        tick (dbAngle (db), 14.0f, 1.6f, db >= 10.0 ? palette::faceRed : ink);

    drawText (g, "GAIN REDUCTION", fonts().legendFont (23.0f, 0.18f), { window.getCentreX(), 452.0f }, ink);
    drawText (g, "dB", fonts().legendFont (23.0f), { window.getRight() - 52.0f, window.getY() + 40.0f }, ink.withAlpha (0.85f));
    drawText (g, "HALVORN", fonts().wordmarkFont (17.0f, 0.45f), { window.getX() + 70.0f, window.getBottom() - 24.0f }, ink.withAlpha (0.7f));

    // The bezel shades the top and left of the face.
    g.saveState();
    g.reduceClipRegion (window.toNearestInt());
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), window.getTopLeft(), juce::Colours::transparentBlack,
                                             window.getTopLeft().translated (0.0f, 26.0f), false));
    g.fillRect (window.withHeight (26.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), window.getTopLeft(), juce::Colours::transparentBlack,
                                             window.getTopLeft().translated (18.0f, 0.0f), false));
    g.fillRect (window.withWidth (18.0f));
    // The vents and LED meters are drawn afterwards with the same graphics context, so a clip
    // region left in place would cut them away.
    g.restoreState();
}

void drawLedMeters (G& g)
{
    // The window spans y 1300 to 1795 and so encloses only the part of the meter bounds in use:
    // the top segment, row 80, starts at 1360 and the last, row 138, ends before 1773.
    const auto window = juce::Rectangle<float> (95.0f, 1300.0f, 145.0f, 495.0f);
    drawRecess (g, window, 10.0f, juce::Colour (0xff0b0b0c), 22.0f);

    for (const auto& meter : { leftMeterBounds, rightMeterBounds })
    {
        const float x = (float) meter.getX();
        const float w = (float) meter.getWidth();
        // Unlit segments over the rows the bar can reach (frames 2 to 60).
        for (int row = 80; row <= 138; ++row)
        {
            // Same origin of 800 and row height of 7 as meterTopY, so the unlit segments line up
            // with the lit bars and the printed scale. Each fills 5 of the 7 units and leaves a
            // dark gap of one unit above and below.
            const float y = 800.0f + 7.0f * (float) row;
            g.setColour (juce::Colour (0xff1f140d));
            g.fillRect (x, y + 1.0f, w, 5.0f);
        }
        // Clip lamp lens, unlit; the lit lamp image covers it from x + 2.
        const auto lamp = juce::Rectangle<float> (x + 2.0f, 800.0f + 50.0f + (980.0f - w * 0.5f) * 0.5f, w - 2.0f, w * 0.5f);
        // With a meter width of 46 the lens is 44 wide and 23 high and spans y 1328.5 to 1351.5,
        // clear of the top segment. The CLIP legend is printed at its centre, y = 1340.
        g.setColour (juce::Colour (0xff2c0b09));
        g.fillRect (lamp);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (lamp.withHeight (lamp.getHeight() * 0.4f));
    }

    // Glass over the window.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.06f), window.getTopLeft(), juce::Colours::white.withAlpha (0.0f),
                                             window.getTopLeft().translated (90.0f, 160.0f), false));
    g.fillRoundedRectangle (window, 10.0f);
}

void drawVents (G& g)
{
    // The twelve slots run from y 905 to 1224. They share the upper part of the meters' bounds,
    // which stays free because meterFrame stops at 60 and no bar rises above y = 1360.
    for (int i = 0; i < 12; ++i)
    {
        const auto slot = juce::Rectangle<float> (97.0f, 905.0f + 28.0f * (float) i, 141.0f, 11.0f);
        drawRecess (g, slot, 5.5f, juce::Colour (0xff050505), 7.0f);
    }
}

void drawPresetDisplay (G& g)
{
    // Fixed numbers, not derived from presetBoxBounds: the glass covers x 392 to 812 around the
    // box's 399 to 799. If the box moves, this rectangle and the PRESET legend centred at x = 602
    // have to follow.
    const auto display = juce::Rectangle<float> (392.0f, 12.0f, 420.0f, 88.0f);
    drawRecess (g, display, 8.0f, palette::displayGlass, 20.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.07f), display.getTopLeft(), juce::Colours::white.withAlpha (0.0f),
                                             display.getTopLeft().translated (0.0f, display.getHeight() * 0.5f), false));
    g.fillRoundedRectangle (display.withHeight (display.getHeight() * 0.48f).reduced (4.0f, 2.0f), 6.0f);
}

// ---------------------------------------------------------------------------------------
// Print: scales, legends and names.

// A label set outside a circle of the given radius: its nearest edge, not its centre, lies on
// the circle, so long labels keep their distance from the ticks.
P labelPosition (P c, float radius, float angle, const juce::String& text, const juce::Font& font)
{
    // Beside the knob the sine term pushes the label out by half its width; above it the cosine
    // term does so by half its height. The factor 0.36 counts 72 % of the font height as the
    // label's height. A label 60 wide in a 30-unit font moves out by 30 at the side but only 10.8
    // at the top.
    const float halfWidth = font.getStringWidthFloat (text) * 0.5f;
    const float halfHeight = font.getHeight() * 0.36f;
    return polar (c, radius + halfWidth * std::abs (std::sin (angle)) + halfHeight * std::abs (std::cos (angle)), angle);
}

struct Mark
{
    // Share of the knob's travel, not the parameter's value: 0 is the lower left, 0.5 straight up
    // and 1 the lower right. Callers do the conversion.
    double proportion;
    juce::String label;
};

// Ticks and numerals around a continuous knob of the given radius.
void knobScale (G& g, P c, float radius, const std::vector<Mark>& marks, int minorDivisions, float numeralRadius)
{
    g.setColour (palette::legend);
    // Draws one tick more than there are divisions, so both ends are marked; the count must be
    // above zero because it is the divisor. Callers pick it to give round steps, and the longer
    // labelled ticks are then drawn on top.
    for (int i = 0; i <= minorDivisions; ++i)
    {
        const float a = knobAngle ((double) i / minorDivisions);
        g.drawLine ({ polar (c, radius, a), polar (c, radius + 8.0f, a) }, 2.0f);
    }
    const auto font = fonts().legendFont (29.0f);
    for (const auto& mark : marks)
    {
        const float a = knobAngle (mark.proportion);
        g.setColour (palette::legend);
        g.drawLine ({ polar (c, radius, a), polar (c, radius + 15.0f, a) }, 3.2f);
        drawLegend (g, mark.label, font, labelPosition (c, numeralRadius, a, mark.label, font));
    }
}

void steppedScale (G& g, P c, const juce::StringArray& labels, float dotRadius, float labelRadius)
{
    // The number of labels sets the angular spacing, so it has to equal the selector's number of
    // positions, and at least two are needed because stepAngle divides by one less than the count.
    // Six labels stand 40 degrees apart, five stand 50.
    const auto font = fonts().legendFont (30.0f);
    for (int i = 0; i < labels.size(); ++i)
    {
        const float a = stepAngle (i, labels.size());
        g.setColour (palette::legend);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (polar (c, dotRadius, a)));
        drawLegend (g, labels[i], font, labelPosition (c, labelRadius, a, labels[i], font));
    }
}

// Gives "+3" for 3, a plain "0" for zero, and for negatives a true minus sign in place of the
// hyphen, which matches the width of the plus better.
juce::String signedLabel (int value) { return value > 0 ? "+" + juce::String (value) : juce::String (value).replace ("-", juce::String::fromUTF8 ("\xe2\x88\x92")); }

void drawPrint (G& g)
{
    const auto title = [] (float h) { return fonts().titleFont (h, 0.16f); };
    const auto small = fonts().legendFont (25.0f, 0.12f);

    // Maker and product.
    drawLegend (g, "HALVORN", fonts().wordmarkFont (46.0f, 0.32f), { 205.0f, 66.0f });
    const float middle = (leftDivider + rightDivider) * 0.5f;
    drawLegend (g, "VESMOR", fonts().wordmarkFont (112.0f, 0.3f), { middle, 752.0f });
    drawLegend (g, "NEURAL NETWORK COMPRESSOR", fonts().legendFont (25.0f, 0.42f), { middle, 832.0f }, palette::legendDim);
    g.setColour (palette::legendDim.withAlpha (0.6f));
    g.fillRect (middle - 330.0f, 868.0f, 660.0f, 2.0f);
    drawLegend (g, "HALVORN", fonts().wordmarkFont (34.0f, 0.5f), { middle, 1742.0f }, palette::legendDim);

    // Preset bar.
    drawLegend (g, "PRESET", small, { 602.0f, 128.0f }, palette::legendDim);
    drawLegend (g, "HPF", small, { centreOf ("highPassSlider").x, 122.0f });
    drawLegend (g, "LPF", small, { centreOf ("lowPassSlider").x, 122.0f });
    drawLegend (g, "IN", small, { centreOf ("inputTrimSlider").x, 122.0f });
    drawLegend (g, "OUT", small, { centreOf ("outputTrimSlider").x, 122.0f });
    drawLegend (g, "MIX", small, { centreOf ("dryMixSlider").x, 122.0f });
    // Group captions sit midway between their two knobs: 1179.5 is the mean of the filter centres
    // 1136.5 and 1222.5, and 1370.5 that of the trims. They are fixed numbers and do not follow a
    // change in Layout.h.
    drawLegend (g, "FILTER", fonts().legendFont (17.0f, 0.3f), { 1179.5f, 148.0f }, palette::legendDim);
    drawLegend (g, "TRIM", fonts().legendFont (17.0f, 0.3f), { 1370.5f, 148.0f }, palette::legendDim);
    // Centre marks of the two trims.
    for (const char* trim : { "inputTrimSlider", "outputTrimSlider" })
    {
        const auto c = centreOf (trim);
        juce::Path notch;
        notch.addTriangle (c.x - 4.0f, 10.0f, c.x + 4.0f, 10.0f, c.x, 16.0f);
        g.setColour (palette::legend);
        g.fillPath (notch);
    }

    // Output column.
    const auto power = placement ("powerSwitch").bounds.toFloat();
    drawLegend (g, "ON", small, { power.getX() + 78.0f, power.getY() + 17.0f });
    drawLegend (g, "OFF", small, { power.getX() + 78.0f, power.getY() + 222.0f });
    drawLegend (g, "POWER", title (30.0f), { power.getCentreX(), 440.0f });
    drawLegend (g, "LEVEL", title (26.0f), { 167.5f, 1276.0f });
    drawLegend (g, "L", title (26.0f), { (float) leftMeterBounds.getCentreX(), 1818.0f });
    drawLegend (g, "R", title (26.0f), { (float) rightMeterBounds.getCentreX(), 1818.0f });
    const auto meterFont = fonts().legendFont (24.0f);
    for (int db : { -8, -10, -12, -16, -20, -24, -30 })
    {
        // The marks use the same level-to-frame rounding as the bars. For -8 dB: 0.398 * 141 =
        // 56.1, frame 56, y = 800 + 7 * 84 = 1388. Levels above about -7.4 dB all stop at frame
        // 60, so a higher label would land at the same height as any other beyond that limit.
        const float y = meterTopY (meterFrame (std::pow (10.0, db / 20.0)));
        g.setColour (palette::legend);
        // The first dash fills the space between the two bars, which end at 153 and begin at 181;
        // the second starts just right of the window's edge at 240.
        g.drawLine (157.0f, y, 177.0f, y, 2.0f);
        g.drawLine (242.0f, y, 252.0f, y, 2.0f);
        drawLegend (g, signedLabel (db), meterFont, { 275.0f, y });
    }
    drawLegend (g, "CLIP", fonts().legendFont (19.0f, 0.1f), { 270.0f, 1340.0f }, palette::legendDim);

    // Dynamics.
    const auto drive = centreOf ("driveSlider");
    std::vector<Mark> driveMarks;
    for (int i = 0; i <= 10; ++i)
        driveMarks.push_back ({ i / 10.0, juce::String (i) });
    knobScale (g, drive, 88.0f, driveMarks, 20, 110.0f);
    drawLegend (g, "DRIVE", title (30.0f), { drive.x, 944.0f });

    // Output: a linear gain of 0 to 2, marked in dB.
    const auto output = centreOf ("outputSlider");
    const auto minus = juce::String::fromUTF8 ("\xe2\x88\x92");
    // Position is gain divided by 2, so 0 dB is straight up and -6 dB falls at 0.25, about 67
    // degrees to the left. Zero gain has no finite decibel value, hence the infinity sign at the
    // minimum. The upper limit of 1 keeps a mark from passing the end of the travel.
    std::vector<Mark> outputMarks { { 0.0, minus + juce::String::fromUTF8 ("\xe2\x88\x9e") } };
    for (int db : { -12, -6, -3, 0, 3, 6 })
        outputMarks.push_back ({ juce::jmin (1.0, std::pow (10.0, db / 20.0) / 2.0), signedLabel (db) });
    knobScale (g, output, 88.0f, outputMarks, 20, 110.0f);
    drawLegend (g, "OUTPUT", title (30.0f), { output.x, 944.0f });

    const auto autoGain = centreOf ("autoGainSwitch");
    drawLegend (g, "MAKE-UP", fonts().titleFont (22.0f, 0.12f), { autoGain.x, 944.0f });

    const auto decay = centreOf ("decaySlider");
    steppedScale (g, decay, { "50", "100", "200", "400", "700", "1200" }, 98.0f, 112.0f);
    drawLegend (g, "DECAY", title (30.0f), { decay.x, 1268.0f });
    drawLegend (g, "ms", small, { decay.x, 1548.0f }, palette::legendDim);

    const auto ratio = centreOf ("ratioSlider");
    steppedScale (g, ratio, { "1", "2", "4", "8", "20" }, 98.0f, 112.0f);
    drawLegend (g, "RATIO", title (30.0f), { ratio.x, 1268.0f });

    // Equaliser.
    const auto ultra = placement ("ultraSwitch").bounds.toFloat();
    drawLegend (g, "ULTRA MODE", title (26.0f), { ultra.getRight() + 92.0f, ultra.getCentreY() });
    drawLegend (g, "HIGH", title (34.0f), { 1372.0f, (float) placement ("hfSwitch").bounds.getCentreY() });
    drawLegend (g, "LOW", title (34.0f), { 1372.0f, (float) placement ("lfSwitch").bounds.getCentreY() });

    // Linear scale, (dB + 10) / 20, so the 20 divisions passed to knobScale are 1 dB each.
    const auto gainMarks = std::vector<Mark> { { 0.0, signedLabel (-10) }, { 0.25, signedLabel (-5) }, { 0.5, "0" },
                                               { 0.75, "+5" }, { 1.0, "+10" } };
    for (const char* knob : { "highShelfGainSlider", "lowShelfGainSlider" })
    {
        const auto c = centreOf (knob);
        knobScale (g, c, 76.0f, gainMarks, 20, 98.0f);
        drawLegend (g, "dB", small, { c.x, c.y + 88.0f }, palette::legendDim);
    }

    std::vector<Mark> highFreq;
    // Linear from 5 to 12 kHz; 14 divisions give a tick every 500 Hz, with a numeral at every
    // second one.
    for (int k = 5; k <= 12; ++k)
        highFreq.push_back ({ (k - 5) / 7.0, juce::String (k) });
    const auto hf = centreOf ("highShelfFreqSlider");
    knobScale (g, hf, 84.0f, highFreq, 14, 106.0f);
    drawLegend (g, "kHz", small, { hf.x, hf.y + 92.0f }, palette::legendDim);

    std::vector<Mark> lowFreq;
    // Linear over the 260 Hz from 60 to 320, so 26 divisions are 10 Hz each and the unevenly
    // spaced numerals still fall on ticks: 100 Hz is 40 / 260, the fourth tick after the start.
    for (int hz : { 60, 100, 150, 200, 250, 320 })
        lowFreq.push_back ({ (hz - 60) / 260.0, juce::String (hz) });
    const auto lf = centreOf ("lowShelfFreqSlider");
    knobScale (g, lf, 84.0f, lowFreq, 26, 106.0f);
    drawLegend (g, "Hz", small, { lf.x, lf.y + 92.0f }, palette::legendDim);

    const auto prePost = placement ("eqPrePostSwitch").bounds.toFloat();
    // The offsets 42 and 126 are a quarter and three quarters of the switch's 168-unit width,
    // which centres each word under its half.
    drawLegend (g, "PRE", small, { prePost.getX() + 42.0f, prePost.getBottom() + 18.0f });
    drawLegend (g, "POST", small, { prePost.getX() + 126.0f, prePost.getBottom() + 18.0f });
    drawLegend (g, "EQ", title (30.0f), { prePost.getX() - 44.0f, prePost.getY() + 35.0f });
}

void drawHardware (G& g)
{
    const float inset = 30.0f;
    const std::initializer_list<P> corners { { inset, inset }, { (float) panelWidth - inset, inset },
                                             { inset, (float) panelHeight - inset }, { (float) panelWidth - inset, (float) panelHeight - inset } };
    // A different slot value for each screw, 0.3, 0.75, 1.2 and 1.65, keeps the four from looking
    // like copies.
    float slot = 0.3f;
    for (auto c : corners)
    {
        drawScrew (g, c, 13.0f, slot);
        slot += 0.45f;
    }
}

// Keeps a layer as the design document stores it: PNG holds straight alpha, so
// semi-transparent pixels come back rounded a little differently from the drawn ones.
// Flattening the stored layers then gives exactly the background image.
void store (Layer& layer)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (layer.image, png);
    layer.png = png.getMemoryBlock();
    // The decoded image replaces the drawn one, so this has to happen before flatten is called on
    // the layers.
    layer.image = juce::ImageFileFormat::loadFrom (layer.png.getData(), layer.png.getSize());
}
} // namespace

// Returns the layers from back to front, the order flatten relies on: legends go over the windows
// and screws over everything. Grooves and bevel are merged into the metal layer, which is computed
// pixel by pixel and does not pass through newLayer.
std::vector<Layer> makePanelLayers()
{
    std::vector<Layer> layers;
    auto metal = brushedMetal();
    {
        const auto details = newLayer (drawMetalDetails);
        juce::Graphics g (metal);
        g.drawImageAt (details, 0, 0);
    }
    layers.push_back ({ "metal", metal, {} });
    layers.push_back ({ "windows", newLayer ([] (G& g) {
                           drawPresetDisplay (g);
                           drawMeterFace (g);
                           drawVents (g);
                           drawLedMeters (g);
                       }),
                       {} });
    layers.push_back ({ "print", newLayer (drawPrint), {} });
    layers.push_back ({ "hardware", newLayer (drawHardware), {} });
    // Taken by reference, since store changes both the image and the PNG bytes of the layer that
    // is returned.
    for (auto& layer : layers)
        store (layer);
    return layers;
}

juce::Image flatten (const std::vector<Layer>& layers)
{
    // The result is opaque and starts out black, so any transparency left after the last layer
    // would show as black; an empty list gives a plain black panel.
    juce::Image panel (juce::Image::RGB, panelWidth, panelHeight, true, juce::SoftwareImageType());
    juce::Graphics g (panel);
    for (const auto& layer : layers)
        g.drawImageAt (layer.image, 0, 0);
    return panel;
}
} // namespace skin
