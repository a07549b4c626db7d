#pragma once

// Shared pieces of the skin generator: palette, fonts, supersampled rendering and the
// drawing primitives that the panel and the film strips are made of. Light falls from
// the top left everywhere: highlights on upper-left edges, shadows to the lower right.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace skin
{
namespace palette
{
const juce::Colour legend { 0xffe8dcc0 };      // cream silkscreen
const juce::Colour legendDim { 0xffa79f8c };
const juce::Colour amber { 0xffffb347 };
const juce::Colour amberDeep { 0xffe07a1f };
const juce::Colour ledOrange { 0xffff8c1a };
const juce::Colour lampRed { 0xffff3b2a };
const juce::Colour faceInk { 0xff2a1d10 };     // print on the meter face
const juce::Colour faceRed { 0xffb3261e };
const juce::Colour displayGlass { 0xff121614 };
} // namespace palette

// The embedded fonts, loaded from the resource folder so the generator depends on nothing
// it makes itself.
struct Fonts
{
    juce::Typeface::Ptr legend;     // Techovier Bold: panel legends and scales
    juce::Typeface::Ptr legendBlack; // Techovier Black: section titles
    juce::Typeface::Ptr wordmark;   // Vogie: product name and the maker

    juce::Font legendFont (float height, float kerning = 0.0f) const;
    juce::Font titleFont (float height, float kerning = 0.0f) const;
    juce::Font wordmarkFont (float height, float kerning = 0.0f) const;
};

void loadFonts (const juce::File& resourceFolder);
// Drops the typefaces; JUCE must not outlive them at exit.
void releaseFonts();
const Fonts& fonts();

using DrawFunction = std::function<void (juce::Graphics&)>;
using FrameFunction = std::function<void (juce::Graphics&, int frame)>;

// Draws at `oversampling` times the size and averages each block of pixels down, so thin
// lines and small details come out smooth.
juce::Image render (int width, int height, const DrawFunction& draw, int oversampling = 3, bool opaque = false);

// A vertical film strip: frame i occupies rows i * frameHeight to (i + 1) * frameHeight - 1.
// Frames without text may be drawn on several threads.
juce::Image renderStrip (int frameWidth, int frameHeight, int numFrames, const FrameFunction& draw,
                         bool parallel, int oversampling = 3);

juce::Image stack (const std::vector<juce::Image>& frames);

// Converts an opaque ARGB image to RGB, so its PNG carries no alpha channel.
juce::Image toRgb (const juce::Image& image);

// A soft shadow of a circle or a rounded rectangle, built from gradients and layers rather
// than a blurred bitmap, so it stays smooth at any drawing scale.
void circleShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float blur, float alpha);
void rectShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float blur, float alpha);

// Light on a surface facing `angle` (radians, 0 = up, clockwise) from the top-left light:
// 1 facing the light, 0 facing away.
float lightFacing (float angle);

// Fills the ring between r0 and r1 in slices, each coloured by its direction: the machined
// and knurled surfaces whose sheen depends on where they face.
void fillAngular (juce::Graphics& g, juce::Point<float> centre, float r0, float r1,
                  const std::function<juce::Colour (float angle)>& colourAt, int slices = 360);

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
               juce::Colour colour);

// Printed legend with a hint of depth: a dark offset copy under the cream text.
void drawLegend (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                 juce::Colour colour = palette::legend);

// The black knob families. `angle` is the pointer's direction in radians (0 = up).
void drawBigKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);
void drawPointerKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle);
void drawSmallKnob (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, float arcFrom,
                    float arcTo);

// Lamp push button: a chrome bezel around a lens that glows amber when lit.
void drawLampButton (juce::Graphics& g, juce::Rectangle<float> bezel, const juce::String& legend, float legendHeight,
                     bool lit);
// Round jewel pilot lamp.
void drawJewel (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour hue, bool lit,
                float halo = 1.9f);
// Small square keycap with a glyph, for the preset bar.
void drawKeycap (juce::Graphics& g, juce::Rectangle<float> cap, const juce::Path& glyph, bool pressed);

// Screw head with a cross slot.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

// Inset of a recessed window: dark fill, inner shadow at the top left, lit lower-right lip.
void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, float depth);
} // namespace skin
