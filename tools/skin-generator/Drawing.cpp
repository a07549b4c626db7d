/*
 * Draws panel controls in software and renders them to images or to vertical strips of frames. The
 * shading assumes one light at the top left: lightFacing drives the rings painted by fillAngular,
 * while flat faces use diagonal gradients. Each control is painted from back to front with sizes
 * in proportion to its radius or box, so the order of the calls is part of the picture. render
 * draws oversampled and averages down, and renderStrip repeats that for each frame. loadFonts must
 * run before text is drawn, since the typefaces are shared state.
 */
#include "Skin.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace skin
{
namespace
{
// Read through fonts() and changed by loadFonts and releaseFonts without a lock, so neither may
// run while renderStrip's threads are drawing.
Fonts loadedFonts;

// Angles run clockwise from twelve o'clock, as in polar, so minus an eighth of a turn points to
// the top left.
const float lightAngle = -juce::MathConstants<float>::pi * 0.25f;

// Throws with the file's name when it cannot be read, so a missing font stops the run instead of
// passing unnoticed.
juce::Typeface::Ptr loadTypeface (const juce::File& folder, const char* name)
{
    juce::MemoryBlock data;
    if (! folder.getChildFile (name).loadFileAsData (data))
        throw std::runtime_error (std::string ("missing font ") + name);
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

// Kerning is a share of the font height: 0.06 at height 20 adds 1.2 units between letters.
juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height, float kerning)
{
    return juce::Font (typeface).withHeight (height).withExtraKerningFactor (kerning);
}

// The level is on the 0 to 255 scale and is clamped before the cast, so a shading sum that
// overshoots gives white instead of wrapping round to black.
juce::Colour grey (float level, float alpha = 1.0f)
{
    const auto v = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (level));
    return juce::Colour (v, v, v).withAlpha (alpha);
}

juce::Path roundedRect (juce::Rectangle<float> area, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}

// Gradient across an area along the light: lit colour at the top left.
juce::ColourGradient lightGradient (juce::Rectangle<float> area, juce::Colour lit, juce::Colour shaded)
{
    return juce::ColourGradient (lit, area.getTopLeft(), shaded, area.getBottomRight(), false);
}

// Rim of a disc: bright where it faces the light, dark where it faces away.
void rimLight (juce::Graphics& g, juce::Point<float> centre, float r0, float r1, float bright, float dark, float alpha)
{
    // Squaring the light narrows the bright part: with bright 235 and dark 40, a point at right
    // angles to the light gets 40 + 195 * 0.25, about 89. Passing bright below dark, as drawJewel
    // does, makes the ring look sunken.
    fillAngular (g, centre, r0, r1, [=] (float a) {
        const float l = lightFacing (a);
        return grey (dark + (bright - dark) * l * l, alpha);
    }, 180);
}

void drawMachinedCap (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    // Concentric turning marks catch the light in two opposite streaks along its direction.
    fillAngular (g, centre, 0.0f, radius, [] (float a) {
        // s is 1 towards the light and -1 opposite. The fifth power keeps the streaks narrow, and
        // the last term favours the near one: the level is 217 towards the light, 193 opposite and
        // 88 at right angles.
        const float s = std::cos (a - lightAngle);
        const float streak = std::pow (std::abs (s), 5.0f);
        return grey (88.0f + 105.0f * streak + 24.0f * juce::jmax (0.0f, s));
    }, 360);

    // Seventeen rings, alternately light and dark, a eighteenth of the radius apart. Their strokes
    // are less than half that wide, so the streaks show between them.
    for (int i = 1; i < 18; ++i)
    {
        const float r = radius * (float) i / 18.0f;
        g.setColour ((i % 2) ? juce::Colours::white.withAlpha (0.05f) : juce::Colours::black.withAlpha (0.06f));
        g.drawEllipse (juce::Rectangle<float> (2 * r, 2 * r).withCentre (centre), radius * 0.025f);
    }

    rimLight (g, centre, radius * 0.93f, radius, 235.0f, 40.0f, 1.0f);
}

// An open path of two points: it has no area to fill and shows only when stroked, with the width
// chosen by the caller.
juce::Path knobPointer (juce::Point<float> centre, float r0, float r1, float angle)
{
    juce::Path p;
    p.startNewSubPath (polar (centre, r0, angle));
    p.lineTo (polar (centre, r1, angle));
    return p;
}
} // namespace

juce::Font Fonts::legendFont (float height, float kerning) const { return makeFont (legend, height, kerning); }
juce::Font Fonts::titleFont (float height, float kerning) const { return makeFont (legendBlack, height, kerning); }
juce::Font Fonts::wordmarkFont (float height, float kerning) const { return makeFont (wordmark, height, kerning); }

// Throws at the first font that cannot be read; faces loaded before it stay set.
void loadFonts (const juce::File& folder)
{
    loadedFonts.legend = loadTypeface (folder, "Techovier Bold.otf");
    loadedFonts.legendBlack = loadTypeface (folder, "Techovier Black.ttf");
    loadedFonts.wordmark = loadTypeface (folder, "Vogie-SemiBoldExpanded.ttf");
}

const Fonts& fonts() { return loadedFonts; }

// loadedFonts has static storage, so without this call its typefaces would live on until after
// main has returned.
void releaseFonts() { loadedFonts = {}; }

// Supersampling: draws at `oversampling` times the size and averages each square of pixels into
// one. With a factor of 4, each output pixel is the mean of 16. The factor must be at least 1.
juce::Image render (int width, int height, const DrawFunction& draw, int oversampling, bool opaque)
{
    const int s = oversampling;
    juce::Image big (juce::Image::ARGB, width * s, height * s, true, juce::SoftwareImageType());
    {
        // The Graphics object lives in its own scope, so drawing has ended before the pixels are
        // read below.
        juce::Graphics g (big);
        // Because of this scale, draw works in final pixel coordinates and need not know the
        // oversampling.
        g.addTransform (juce::AffineTransform::scale ((float) s));
        draw (g);
    }

    juce::Image out (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData src (big, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData dst (out, juce::Image::BitmapData::writeOnly);
    const int count = s * s;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            int sum[4] = {};
            for (int dy = 0; dy < s; ++dy)
            {
                // The pointer is fetched anew for each row, since rows need not follow one another
                // directly in memory; within a row the pixels are adjacent and ++p is enough.
                const auto* p = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (x * s, y * s + dy));
                for (int dx = 0; dx < s; ++dx, ++p)
                {
                    // PixelARGB holds premultiplied colour, so channels can be averaged
                    // independently and clear pixels do not tint the edges. For s = 2, one opaque
                    // white pixel among three clear ones gives (255 + 2) / 4 = 64 in all four
                    // channels: white at a quarter opacity.
                    sum[0] += p->getAlpha();
                    sum[1] += p->getRed();
                    sum[2] += p->getGreen();
                    sum[3] += p->getBlue();
                }
            }

            auto* d = reinterpret_cast<juce::PixelARGB*> (dst.getPixelPointer (x, y));
            // Adding count / 2 rounds to nearest instead of down. Even a block full of 255 gives
            // 255, so the casts cannot overflow.
            d->setARGB ((juce::uint8) ((sum[0] + count / 2) / count), (juce::uint8) ((sum[1] + count / 2) / count),
                        (juce::uint8) ((sum[2] + count / 2) / count), (juce::uint8) ((sum[3] + count / 2) / count));
        }
    }

    return opaque ? toRgb (out) : out;
}

// Needs at least one frame, as the first sets the size for the whole strip. Frame i starts at row
// i * h: with frames 40 high, frame 2 begins at row 80.
juce::Image stack (const std::vector<juce::Image>& frames)
{
    const int w = frames.front().getWidth();
    const int h = frames.front().getHeight();
    juce::Image strip (juce::Image::ARGB, w, h * (int) frames.size(), true, juce::SoftwareImageType());
    juce::Graphics g (strip);
    for (size_t i = 0; i < frames.size(); ++i)
        g.drawImageAt (frames[i], 0, (int) i * h);
    return strip;
}

// With `parallel` set, draw is called from several threads at once and in no fixed order, so it
// must not change shared state. The strip is in frame order either way.
juce::Image renderStrip (int frameWidth, int frameHeight, int numFrames, const FrameFunction& draw, bool parallel,
                         int oversampling)
{
    // Sized in advance so that threads can store frames without a lock: each index is its own
    // element and the vector never reallocates.
    std::vector<juce::Image> frames ((size_t) numFrames);
    auto renderFrame = [&] (int i) {
        frames[(size_t) i] = render (frameWidth, frameHeight, [&] (juce::Graphics& g) { draw (g, i); }, oversampling);
    };

    if (! parallel)
    {
        for (int i = 0; i < numFrames; ++i)
            renderFrame (i);
        return stack (frames);
    }

    std::atomic<int> next { 0 };
    std::vector<std::thread> workers;
    // hardware_concurrency may return 0 when the count is unknown; the lower limit still gives one
    // worker. A machine with 16 threads uses four.
    const int threads = (int) juce::jlimit (1u, 4u, std::thread::hardware_concurrency());
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&] {
            // The atomic increment hands each index to exactly one worker. Faster workers take
            // more frames, and each stops at its first index past the end.
            for (int i = next++; i < numFrames; i = next++)
                renderFrame (i);
        });
    // The workers use this function's locals by reference, and stack needs finished frames, so
    // they must be joined first.
    for (auto& w : workers)
        w.join();

    return stack (frames);
}

// The new image starts out black, so transparent parts of the source come out blended with black.
juce::Image toRgb (const juce::Image& image)
{
    juce::Image rgb (juce::Image::RGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (rgb);
    g.drawImageAt (image, 0, 0);
    return rgb;
}

// Angle 0 points up and angles grow clockwise; cosine is subtracted because y grows downwards.
// From centre (50, 50), radius 10 at a quarter turn gives (60, 50).
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// 1 facing the light, 0.5 at right angles to it, 0 facing away.
float lightFacing (float angle) { return 0.5f + 0.5f * std::cos (angle - lightAngle); }

// Builds a ring whose colour varies with angle out of thin pie segments, something a linear or
// radial gradient cannot do. r0 = 0 gives a full disc; r1 must be above zero, since it divides r0.
void fillAngular (juce::Graphics& g, juce::Point<float> centre, float r0, float r1,
                  const std::function<juce::Colour (float)>& colourAt, int slices)
{
    // Slices must be fine enough for the pattern in colourAt. The knurled rings here use 16 per
    // ridge, such as 1024 for 64 ridges; far fewer would make the ridges coarse or lose them.
    const float step = juce::MathConstants<float>::twoPi / (float) slices;
    const auto box = juce::Rectangle<float> (2 * r1, 2 * r1).withCentre (centre);
    for (int i = 0; i < slices; ++i)
    {
        const float a = step * (float) i;
        juce::Path slice;
        // Each slice overlaps the next by half a step, so no seam shows between them.
        slice.addPieSegment (box, a - step * 0.5f, a + step, r0 / r1);
        g.setColour (colourAt (a));
        g.fillPath (slice);
    }
}

void circleShadow (juce::Graphics& g, juce::Point<float> centre, float radius, float blur, float alpha)
{
    const float outer = radius + blur;
    juce::ColourGradient shadow (juce::Colours::black.withAlpha (alpha), centre,
                                 juce::Colours::transparentBlack, centre.translated (outer, 0), true);
    // Radius 10 and blur 2 reach out to 12: full alpha up to 8, which is 0.67 of the way, 45% of
    // it at 10, and nothing at 12. The lower limit matters when the blur exceeds the radius.
    const double inner = juce::jmax (0.0, (double) ((radius - blur) / outer));
    shadow.addColour (inner, juce::Colours::black.withAlpha (alpha));
    shadow.addColour (juce::jmin (0.99, (double) (radius / outer)), juce::Colours::black.withAlpha (alpha * 0.45f));
    g.setGradientFill (shadow);
    g.fillEllipse (juce::Rectangle<float> (2 * outer, 2 * outer).withCentre (centre));
}

void rectShadow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float blur, float alpha)
{
    // Imitates a blur by stacking translucent rectangles, from 0.4 of the blur inside the edge to
    // 0.6 outside. A blur of 10 runs from 4 inside to 6 outside. The larger the layer, the fainter
    // it is, so the shadow thins outwards.
    const int layers = 14;
    for (int i = 0; i < layers; ++i)
    {
        const float t = (float) i / (float) (layers - 1);
        const float grow = blur * (t - 0.4f);
        g.setColour (juce::Colours::black.withAlpha (alpha * 0.16f * (1.0f - t)));
        // Corners grow with the layer so that the curves stay parallel; the limit stops a shrunken
        // layer from getting a negative radius.
        g.fillRoundedRectangle (area.expanded (grow), juce::jmax (0.0f, corner + grow));
    }
}

namespace
{
// Glyph outlines of a line of text, placed so that its ink is centred horizontally on
// `centre` and capitals are centred vertically on it, whatever the string.
juce::Path outlineOf (const juce::String& text, const juce::Font& font)
{
    // The baseline lies at y = 0, so ink above it has negative y; textPath relies on this to
    // measure capitals.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> centre)
{
    // Measuring "H" instead of the text itself gives words with and without descenders the same
    // baseline.
    const float capHeight = -outlineOf ("H", font).getBounds().getY();
    auto p = outlineOf (text, font);
    const auto ink = p.getBounds();
    // Puts the baseline half a capital height below the centre: capitals 14 high centred on y =
    // 100 stand on 107 and reach up to 93.
    p.applyTransform (juce::AffineTransform::translation (centre.x - ink.getCentreX(), centre.y + capHeight * 0.5f));
    return p;
}
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
               juce::Colour colour)
{
    g.setColour (colour);
    g.fillPath (textPath (text, font, centre));
}

void drawLegend (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Point<float> centre,
                 juce::Colour colour)
{
    const auto p = textPath (text, font, centre);
    // The shadow offset follows the font size but is at least 0.8: height 20 would give 0.7 and
    // uses 0.8, height 40 gives 1.4.
    const float depth = juce::jmax (0.8f, font.getHeight() * 0.035f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (p, juce::AffineTransform::translation (depth, depth));
    g.setColour (colour);
    g.fillPath (p);
}

// r is the outer radius of the skirt, and the shadow reaches beyond it, so a frame needs extra
// room at the lower right. The angle is in radians clockwise from the top.
void drawBigKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    // Shadows are moved right and down, away from the light.
    circleShadow (g, c.translated (r * 0.07f, r * 0.11f), r * 1.0f, r * 0.2f, 0.7f);

    // Knurled skirt: ridges turn with the knob, their sheen stays with the light.
    const float ridges = 64.0f;
    fillAngular (g, c, r * 0.78f, r, [=] (float a) {
        // Measuring from the knob's angle makes the ridges turn, while lightFacing below takes the
        // unturned angle and keeps the sheen in place.
        const float ridge = 0.5f + 0.5f * std::cos ((a - angle) * ridges);
        const float l = lightFacing (a);
        // Ridge tops run from 32 on the dark side to 94 towards the light, and the grooves between
        // them from about 20 to 48.
        return grey (10.0f + (22.0f + 62.0f * l * l) * (0.45f + 0.55f * ridge));
    }, 1024);
    rimLight (g, c, r * 0.975f, r, 150.0f, 8.0f, 0.8f);

    // Satin black body.
    const auto body = juce::Rectangle<float> (r * 1.58f, r * 1.58f).withCentre (c);
    juce::ColourGradient satin (grey (70.0f), c.translated (-r * 0.45f, -r * 0.5f), grey (9.0f),
                                c.translated (r * 0.55f, r * 0.6f), true);
    satin.addColour (0.45, grey (28.0f));
    g.setGradientFill (satin);
    // The body's radius is 0.79 r and the skirt starts at 0.78 r, so the two overlap slightly and
    // leave no gap.
    g.fillEllipse (body);
    rimLight (g, c, r * 0.76f, r * 0.79f, 175.0f, 5.0f, 0.9f);

    // Pointer: a cream line inlaid from the cap to the rim.
    const auto pointer = knobPointer (c, r * 0.6f, r * 0.95f, angle);
    // The wider dark stroke goes first and stays visible on both sides of the cream one, like the
    // edge of a groove.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (pointer, juce::PathStrokeType (r * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (palette::legend);
    g.strokePath (pointer, juce::PathStrokeType (r * 0.075f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    circleShadow (g, c.translated (r * 0.02f, r * 0.04f), r * 0.54f, r * 0.06f, 0.6f);
    // The cap ends at 0.52 r, short of the pointer's rounded end, so drawing it last does not
    // cover the pointer.
    drawMachinedCap (g, c, r * 0.52f);

    // Engraved index line on the cap, in line with the pointer.
    const auto index = knobPointer (c, r * 0.16f, r * 0.44f, angle);
    g.setColour (grey (25.0f, 0.8f));
    g.strokePath (index, juce::PathStrokeType (r * 0.035f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// r reaches roughly to the tip of the pointer; the skirt is smaller, at 0.68 r, so the tip extends
// over the panel.
void drawPointerKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    // Pointer body: a hub with a tapered bar to the tip, turned as a whole.
    juce::Path body;
    body.addEllipse (juce::Rectangle<float> (r * 1.0f, r * 1.0f).withCentre ({ 0.0f, 0.0f }));
    juce::Path bar;
    bar.startNewSubPath (-r * 0.4f, r * 0.12f);
    bar.lineTo (-r * 0.13f, -r * 0.88f);
    bar.quadraticTo (0.0f, -r * 1.02f, r * 0.13f, -r * 0.88f);
    bar.lineTo (r * 0.4f, r * 0.12f);
    bar.closeSubPath();
    body.addPath (bar);
    // Hub and bar overlap; with even-odd filling the overlap would turn into a hole.
    body.setUsingNonZeroWinding (true);
    // The body is built around the origin pointing up, so it must be turned first and moved
    // second. The other order would swing it around the origin of the panel.
    const auto place = juce::AffineTransform::rotation (angle).translated (c);

    // Skirt under the pointer.
    circleShadow (g, c.translated (r * 0.06f, r * 0.1f), r * 0.7f, r * 0.16f, 0.7f);
    const auto skirt = juce::Rectangle<float> (r * 1.36f, r * 1.36f).withCentre (c);
    g.setGradientFill (lightGradient (skirt, grey (52.0f), grey (8.0f)));
    g.fillEllipse (skirt);
    fillAngular (g, c, r * 0.6f, r * 0.68f, [=] (float a) {
        const float ridge = 0.5f + 0.5f * std::cos ((a - angle) * 48.0f);
        const float l = lightFacing (a);
        return grey (8.0f + (18.0f + 50.0f * l * l) * (0.5f + 0.5f * ridge));
    }, 768);

    // Soft shadow of the pointer body on the skirt and panel.
    for (int i = 8; i >= 1; --i)
    {
        // The strokes narrow from 0.24 r to 0.03 r, so they pile up at the outline. Eight layers
        // there give 1 - 0.93^8, about 0.44 black, and the edge of the widest stroke gets a single
        // layer.
        g.setColour (juce::Colours::black.withAlpha (0.07f));
        g.strokePath (body, juce::PathStrokeType (r * 0.03f * (float) i), place.translated (r * 0.06f, r * 0.1f));
    }
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillPath (body, place.translated (r * 0.05f, r * 0.08f));

    // Taken after turning, and used for gradients in panel coordinates, so the highlight stays at
    // the top left whichever way the pointer faces.
    const auto bounds = body.getBoundsTransformed (place);
    juce::ColourGradient satin (grey (105.0f), bounds.getTopLeft(), grey (8.0f), bounds.getBottomRight(), false);
    satin.addColour (0.4, grey (44.0f));
    g.setGradientFill (satin);
    g.fillPath (body, place);

    // Edge catching the light at the top left.
    juce::ColourGradient edge (juce::Colours::white.withAlpha (0.6f), bounds.getTopLeft(),
                               juce::Colours::white.withAlpha (0.05f), bounds.getBottomRight(), false);
    g.setGradientFill (edge);
    g.strokePath (body, juce::PathStrokeType (r * 0.03f), place);

    // knobPointer already works with the centre and angle, so this path must not go through
    // `place` as well.
    const auto inlay = knobPointer (c, r * 0.36f, r * 0.86f, angle);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (inlay, juce::PathStrokeType (r * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (palette::legend);
    g.strokePath (inlay, juce::PathStrokeType (r * 0.075f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    circleShadow (g, c.translated (r * 0.015f, r * 0.03f), r * 0.27f, r * 0.04f, 0.6f);
    drawMachinedCap (g, c, r * 0.25f);
}

// arcFrom and arcTo are angles like `angle`, not values from 0 to 1, and may come in either order.
// The glow of the ring reaches 1.52 r from the centre, so the frame has to be larger than the
// knob.
void drawSmallKnob (juce::Graphics& g, juce::Point<float> c, float r, float angle, float arcFrom, float arcTo)
{
    // Three eighths of a turn left of the top. The groove runs from here through the top to the
    // mirrored angle, 270 degrees in all.
    const float start = -juce::MathConstants<float>::pi * 0.75f;
    const float ringRadius = r * 1.36f;
    const float ringWidth = r * 0.2f;

    // Dark groove of the value ring over the knob's travel, with the lit part in amber.
    juce::Path groove;
    groove.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, start, -start, true);
    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.strokePath (groove, juce::PathStrokeType (ringWidth * 1.35f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (grey (30.0f));
    g.strokePath (groove, juce::PathStrokeType (ringWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // With rounded stroke ends, an arc of no length could still leave a dot, so a value at its
    // origin lights nothing.
    if (std::abs (arcTo - arcFrom) > 0.001f)
    {
        juce::Path lit;
        // Sorting the ends lets the arc grow either way: from 0 to -1 is drawn as -1 to 0.
        lit.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, juce::jmin (arcFrom, arcTo), juce::jmax (arcFrom, arcTo), true);
        g.setColour (palette::amberDeep.withAlpha (0.45f));
        // A wide translucent stroke beneath the bright one serves as its glow.
        g.strokePath (lit, juce::PathStrokeType (ringWidth * 1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (palette::amber);
        g.strokePath (lit, juce::PathStrokeType (ringWidth * 0.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    circleShadow (g, c.translated (r * 0.08f, r * 0.12f), r * 1.0f, r * 0.22f, 0.75f);
    fillAngular (g, c, r * 0.8f, r, [=] (float a) {
        const float ridge = 0.5f + 0.5f * std::cos ((a - angle) * 28.0f);
        const float l = lightFacing (a);
        return grey (12.0f + (20.0f + 60.0f * l * l) * (0.5f + 0.5f * ridge));
    }, 448);
    const auto body = juce::Rectangle<float> (r * 1.62f, r * 1.62f).withCentre (c);
    g.setGradientFill (lightGradient (body, grey (66.0f), grey (10.0f)));
    // The body's 0.81 r overlaps the knurled ring, which starts at 0.8 r, so no gap opens between
    // them.
    g.fillEllipse (body);
    drawMachinedCap (g, c, r * 0.5f);

    const auto pointer = knobPointer (c, r * 0.3f, r * 0.96f, angle);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (pointer, juce::PathStrokeType (r * 0.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (palette::legend);
    g.strokePath (pointer, juce::PathStrokeType (r * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Proportions follow the bezel's height, while legendHeight is given separately. A legend needs
// loadFonts to have run; an empty one is skipped.
void drawLampButton (juce::Graphics& g, juce::Rectangle<float> bezel, const juce::String& legend, float legendHeight,
                     bool lit)
{
    const float corner = bezel.getHeight() * 0.14f;
    rectShadow (g, bezel.translated (bezel.getHeight() * 0.05f, bezel.getHeight() * 0.08f), corner, bezel.getHeight() * 0.14f, 0.9f);

    // Chrome bezel.
    juce::ColourGradient chrome (grey (225.0f), bezel.getTopLeft(), grey (55.0f), bezel.getBottomRight(), false);
    // Most of the blend is gradual, but the drop from 150 to 105 within a tenth of the diagonal
    // reads as a reflection in metal.
    chrome.addColour (0.45, grey (150.0f));
    chrome.addColour (0.55, grey (105.0f));
    g.setGradientFill (chrome);
    g.fillRoundedRectangle (bezel, corner);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (bezel.reduced (0.5f), corner, 1.0f);

    const float inset = bezel.getHeight() * 0.13f;
    const auto well = bezel.reduced (inset * 0.75f);
    // Dark at the top left and light at the lower right, the reverse of the raised parts, which
    // makes the well look sunken.
    g.setGradientFill (lightGradient (well, grey (20.0f), grey (120.0f)));
    g.fillRoundedRectangle (well, corner * 0.7f);

    const auto lens = bezel.reduced (inset);
    const float lensCorner = corner * 0.6f;
    if (lit)
    {
        // The hot spot sits a tenth of the lens height above the middle and fades to deep orange
        // near the left and right ends.
        juce::ColourGradient glow (juce::Colour (0xfffff0c8), lens.getCentre().translated (0.0f, -lens.getHeight() * 0.1f),
                                   juce::Colour (0xffe8861c), lens.getCentre().translated (lens.getWidth() * 0.62f, 0.0f), true);
        glow.addColour (0.45, juce::Colour (0xffffc35a));
        g.setGradientFill (glow);
    }
    else
    {
        g.setGradientFill (lightGradient (lens, juce::Colour (0xff9c7a52), juce::Colour (0xff4a3420)));
    }
    g.fillRoundedRectangle (lens, lensCorner);

    // Frosted diffuser edge: slightly darker rim inside the lens.
    g.setColour (juce::Colours::black.withAlpha (lit ? 0.18f : 0.35f));
    g.drawRoundedRectangle (lens.reduced (0.8f), lensCorner, lens.getHeight() * 0.05f);

    if (legend.isNotEmpty())
    {
        const auto font = fonts().legendFont (legendHeight, 0.06f);
        const auto ink = lit ? juce::Colour (0xff4a2406).withAlpha (0.9f) : juce::Colour (0xff140d06).withAlpha (0.9f);
        // Unlit, a pale copy just below and to the right makes the legend look engraved; it has to
        // be drawn before the ink. The lit lens goes without it.
        if (! lit)
            drawText (g, legend, font, lens.getCentre().translated (0.6f, 0.8f), juce::Colours::white.withAlpha (0.14f));
        drawText (g, legend, font, lens.getCentre(), ink);
    }

    // Glass sheen over the upper part of the lens.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (lit ? 0.35f : 0.22f), lens.getTopLeft(),
                                juce::Colours::white.withAlpha (0.0f), lens.getTopLeft().translated (0.0f, lens.getHeight() * 0.55f), false);
    g.setGradientFill (sheen);
    // The strip covers the top half while its gradient runs to 0.55 of the height, so it is almost
    // clear where it stops.
    g.fillRoundedRectangle (lens.withHeight (lens.getHeight() * 0.5f).reduced (lens.getWidth() * 0.04f, 1.0f), lensCorner);
}

// haloScale is the reach of the glow as a multiple of r and matters only when lit: a scale of 3
// makes the halo three times as wide as the jewel, and the frame must have room for it.
void drawJewel (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour hue, bool lit, float haloScale)
{
    if (lit)
    {
        juce::ColourGradient halo (hue.withAlpha (0.55f), c, hue.withAlpha (0.0f), c.translated (r * haloScale, 0.0f), true);
        g.setGradientFill (halo);
        g.fillEllipse (juce::Rectangle<float> (2 * r * haloScale, 2 * r * haloScale).withCentre (c));
    }

    circleShadow (g, c.translated (r * 0.06f, r * 0.1f), r, r * 0.2f, 0.8f);
    // Knurled chrome bezel.
    fillAngular (g, c, r * 0.74f, r, [=] (float a) {
        // A jewel does not turn, so its ridges are measured from the plain angle, unlike those of
        // the knobs.
        const float ridge = 0.5f + 0.5f * std::cos (a * 40.0f);
        const float l = lightFacing (a);
        return grey (50.0f + (130.0f * l + 30.0f) * (0.7f + 0.3f * ridge));
    }, 640);
    // Bright and dark are swapped here, so the inner edge of the bezel slopes down towards the
    // lens.
    rimLight (g, c, r * 0.72f, r * 0.78f, 20.0f, 210.0f, 1.0f);

    const float lr = r * 0.72f;
    const auto lens = juce::Rectangle<float> (2 * lr, 2 * lr).withCentre (c);
    if (lit)
    {
        juce::ColourGradient core (juce::Colour (0xfffff4e0), c.translated (-lr * 0.15f, -lr * 0.2f), hue.darker (0.4f),
                                   c.translated (lr, 0.0f), true);
        core.addColour (0.35, hue.brighter (0.5f));
        core.addColour (0.7, hue);
        g.setGradientFill (core);
    }
    else
    {
        juce::ColourGradient dull (hue.darker (1.6f), c.translated (-lr * 0.3f, -lr * 0.35f), hue.darker (4.0f),
                                   c.translated (lr, 0.0f), true);
        g.setGradientFill (dull);
    }
    g.fillEllipse (lens);

    // Facets of the cut glass.
    for (int i = 0; i < 12; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
        juce::Path facet;
        facet.startNewSubPath (polar (c, lr * 0.45f, a));
        facet.lineTo (polar (c, lr * 0.98f, a));
        g.setColour ((i % 2 ? juce::Colours::black : juce::Colours::white).withAlpha (lit ? 0.12f : 0.18f));
        g.strokePath (facet, juce::PathStrokeType (lr * 0.05f));
    }
    juce::Path table;
    for (int i = 0; i < 6; ++i)
    {
        // The six corners fall on the inner ends of the white facet lines, at the same 0.45 of the
        // lens radius.
        const auto p = polar (c, lr * 0.45f, juce::MathConstants<float>::twoPi * (float) i / 6.0f);
        if (i == 0)
            table.startNewSubPath (p);
        else
            table.lineTo (p);
    }
    table.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha (lit ? 0.25f : 0.1f));
    g.strokePath (table, juce::PathStrokeType (lr * 0.04f));

    // Specular spot of the light.
    const auto spot = juce::Rectangle<float> (lr * 0.55f, lr * 0.4f).withCentre (c.translated (-lr * 0.38f, -lr * 0.42f));
    juce::ColourGradient highlight (juce::Colours::white.withAlpha (0.75f), spot.getCentre(), juce::Colours::white.withAlpha (0.0f),
                               spot.getCentre().translated (spot.getWidth() * 0.5f, 0.0f), true);
    g.setGradientFill (highlight);
    g.fillEllipse (spot);
}

// Pressing moves the cap down by 5% of its height, draws its shadow closer, darkens it and lights
// the glyph in amber. The well is placed from the unmoved cap, so it stays still between the two
// states.
void drawKeycap (juce::Graphics& g, juce::Rectangle<float> cap, const juce::Path& glyph, bool pressed)
{
    const float corner = cap.getWidth() * 0.16f;
    const float travel = pressed ? cap.getHeight() * 0.05f : 0.0f;

    // Recessed well the cap sits in.
    drawRecess (g, cap.expanded (cap.getWidth() * 0.09f), corner * 1.4f, grey (10.0f), cap.getWidth() * 0.12f);

    const auto body = cap.translated (0.0f, travel);
    rectShadow (g, body.translated (cap.getWidth() * 0.04f, cap.getHeight() * (pressed ? 0.03f : 0.08f)), corner,
                cap.getWidth() * (pressed ? 0.06f : 0.14f), 0.85f);
    g.setGradientFill (lightGradient (body, grey (pressed ? 60.0f : 88.0f), grey (6.0f)));
    g.fillRoundedRectangle (body, corner);
    // Raised slightly within the body, so more of the cap's front edge shows below the face than
    // above it.
    const auto face = body.reduced (cap.getWidth() * 0.09f).translated (0.0f, -cap.getHeight() * 0.03f);
    juce::ColourGradient dish (grey (pressed ? 22.0f : 34.0f), face.getTopLeft(), grey (pressed ? 14.0f : 20.0f), face.getBottomRight(), false);
    g.setGradientFill (dish);
    g.fillRoundedRectangle (face, corner * 0.7f);

    const auto glyphArea = face.reduced (face.getWidth() * 0.2f);
    // Scales the glyph evenly and centres it, so its path may use units of its own.
    const auto fit = glyph.getTransformToScaleToFit (glyphArea, true);
    if (pressed)
    {
        g.setColour (palette::amber.withAlpha (0.35f));
        // The transform applies to the path before it is stroked, so the width stays 6% of the
        // face whatever the glyph's units.
        g.strokePath (glyph, juce::PathStrokeType (face.getWidth() * 0.06f), fit);
    }
    g.setColour (pressed ? palette::amber : palette::legend);
    g.fillPath (glyph, fit);
}

// slotAngle turns only the socket, while the shading stays with the light. The hexagon repeats
// every 60 degrees, so angles that far apart look the same.
void drawScrew (juce::Graphics& g, juce::Point<float> c, float r, float slotAngle)
{
    circleShadow (g, c.translated (r * 0.1f, r * 0.15f), r, r * 0.3f, 0.7f);
    const auto head = juce::Rectangle<float> (2 * r, 2 * r).withCentre (c);
    juce::ColourGradient steel (grey (200.0f), c.translated (-r * 0.5f, -r * 0.6f), grey (60.0f), c.translated (r, r), true);
    g.setGradientFill (steel);
    g.fillEllipse (head);
    rimLight (g, c, r * 0.88f, r, 235.0f, 30.0f, 0.9f);

    // Hex socket.
    juce::Path socket;
    for (int i = 0; i < 6; ++i)
    {
        const auto p = polar (c, r * 0.46f, slotAngle + (float) i * juce::MathConstants<float>::pi / 3.0f);
        if (i == 0)
            socket.startNewSubPath (p);
        else
            socket.lineTo (p);
    }
    socket.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    // A pale copy moved down and right goes first; the dark socket then covers all but a thin lit
    // edge.
    g.fillPath (socket, juce::AffineTransform::translation (r * 0.07f, r * 0.09f));
    g.setColour (grey (18.0f));
    g.fillPath (socket);
}

void drawRecess (juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour fill, float depth)
{
    // The lower-right lip catches the light, the upper-left one falls into shade.
    juce::ColourGradient lip (juce::Colours::black.withAlpha (0.7f), area.getTopLeft(),
                              juce::Colours::white.withAlpha (0.22f), area.getBottomRight(), false);
    g.setGradientFill (lip);
    // The lip is a slightly larger rectangle of which only the border stays visible after the
    // fill: a depth of 10 leaves 1.8 around the area.
    g.fillRoundedRectangle (area.expanded (depth * 0.18f), corner + depth * 0.18f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);

    // Saving and restoring limits the clip below to this recess; without the restore, whatever the
    // caller draws next would be cut to it.
    g.saveState();
    // The two shades are plain rectangles and would spill over the rounded corners without this
    // clip.
    g.reduceClipRegion (roundedRect (area, corner));
    juce::ColourGradient top (juce::Colours::black.withAlpha (0.75f), area.getTopLeft(),
                              juce::Colours::transparentBlack, area.getTopLeft().translated (0.0f, depth), false);
    g.setGradientFill (top);
    g.fillRect (area.withHeight (depth));
    juce::ColourGradient left (juce::Colours::black.withAlpha (0.55f), area.getTopLeft(),
                               juce::Colours::transparentBlack, area.getTopLeft().translated (depth * 0.7f, 0.0f), false);
    g.setGradientFill (left);
    // The left shade is narrower and weaker than the top one, and the two add up in the top left
    // corner, where the recess looks deepest.
    g.fillRect (area.withWidth (depth * 0.7f));
    g.restoreState();
}
} // namespace skin
