/*
 * Produces the assets around the skin images: a synthesised stereo WAV, a text table of digit
 * glyph metrics, a zip holding the layered design document, and two composite pictures. The
 * pictures read finished strips from an ImageSet by file name, and composeEditor and the design
 * document take their control positions from the same placements() table, so a moved control
 * changes both. composeEditor and contactSheet only build images in memory; writePng puts an image
 * on disk. The functions share no mutable state here and can run in any order.
 */
#include "Extras.h"

#include "Layout.h"
#include "Skin.h"
#include "Strips.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace skin
{
namespace
{
const double twoPi = juce::MathConstants<double>::twoPi;

// A fixed date for every archive entry, so the document is the same on every run.
const juce::Time documentTime (2026, 11, 16, 12, 0, 0, 0, false);

// Equal temperament around note 69 at 440 Hz. The 12.0 keeps the division fractional; note 33
// gives 440 * 2^-3 = 55 Hz.
double noteHz (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

// One-pole low-pass, enough to tame the synthetic sources.
struct OnePole
{
    double state = 0.0;
    double coefficient = 0.0;
    // The rate must be the one process is called at. For 7000 Hz at 96 kHz this gives 1 -
    // exp(-0.458), about 0.37.
    void setCutoff (double hz, double rate) { coefficient = 1.0 - std::exp (-twoPi * hz / rate); }
    double process (double x) { return state += coefficient * (x - state); }
};

// Band-limited sawtooth made of its first harmonics.
double saw (double phase, int harmonics)
{
    double v = 0.0;
    for (int k = 1; k <= harmonics; ++k)
        v += std::sin (twoPi * k * phase) / k;
    return v * (2.0 / juce::MathConstants<double>::pi);
}
} // namespace

// Mixes every voice one sample at a time, deriving the rhythm from the sample's time and keeping
// oscillator phases and filter states across the loop. Samples must therefore be computed in order
// from 0. Throws if the writer can't be created or the samples can't be written.
void writeRecording (const juce::File& file)
{
    const double rate = 96000.0;
    // 131072 / 96000 is about 1.365 s, so beatIndex runs from 0 to 3 and eighth from 0 to 6.
    const int frames = 131072;
    const double beat = 60.0 / 150.0; // 150 BPM: eighth notes 0.2 s apart
    juce::AudioBuffer<float> buffer (2, frames);
    // The fixed seed makes the noise repeat on every run. Snare and hat draw from this one
    // sequence, so adding, removing or reordering a draw changes all the noise after it.
    juce::Random random (2024);

    OnePole snareTone, hatFilter, bassFilter, padFilterL, padFilterR;
    hatFilter.setCutoff (7000.0, rate);
    snareTone.setCutoff (1800.0, rate);
    bassFilter.setCutoff (420.0, rate);
    padFilterL.setCutoff (1500.0, rate);
    padFilterR.setCutoff (1500.0, rate);

    const int bassLine[] = { 33, 33, 45, 33, 36, 36, 40, 43 }; // A1 A1 A2 A1 C2 C2 E2 G2
    const int chord[] = { 57, 60, 64, 67 };                     // A minor seventh
    double kickPhase = 0.0, bassPhase = 0.0;
    double padPhase[2][4] = {};
    double hatState = 0.0;

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        const double inBeat = std::fmod (t, beat);
        const int beatIndex = (int) (t / beat);
        const double inEighth = std::fmod (t, beat * 0.5);
        const int eighth = (int) (t / (beat * 0.5));

        // Kick on beats 1 and 3 (and an extra push before 3), snare on 2 and 4.
        double kick = 0.0;
        const bool kickBeat = beatIndex % 2 == 0 || (eighth % 8 == 3);
        // The extra kick starts halfway through a beat, so its time must count from the eighth
        // note. With inBeat it would begin 0.2 s into its decay, at exp(-1.8), about 17% of its
        // level, and miss the pitch drop.
        const double kickTime = eighth % 8 == 3 ? inEighth : inBeat;
        if (kickBeat)
        {
            const double pitch = 48.0 + 110.0 * std::exp (-kickTime * 38.0);
            // The pitch slides from 158 Hz towards 48 Hz, so the phase is summed sample by sample;
            // multiplying the current pitch by the time would give the wrong frequency during the
            // slide.
            kickPhase += pitch / rate;
            kick = std::sin (twoPi * kickPhase) * std::exp (-kickTime * 9.0) * 0.95;
        }

        double snare = 0.0;
        if (beatIndex % 2 == 1)
        {
            const double noise = random.nextDouble() * 2.0 - 1.0;
            const double body = std::sin (twoPi * 188.0 * inBeat) * std::exp (-inBeat * 28.0);
            // Low-passed noise gives the snare its weight, a little raw noise its edge, and the
            // fast-fading 188 Hz sine its drum tone.
            snare = (snareTone.process (noise) * 1.6 + noise * 0.35) * std::exp (-inBeat * 16.0) * 0.55 + body * 0.35;
        }

        const double hatNoise = random.nextDouble() * 2.0 - 1.0;
        // Subtracting the low-passed noise from the noise itself leaves the part above roughly 7
        // kHz, a high-pass made from the same filter type.
        hatState = hatNoise - hatFilter.process (hatNoise);
        // Odd eighths, the off-beats, are quieter and fade faster than those on the beat.
        const double hat = hatState * std::exp (-inEighth * (eighth % 2 ? 55.0 : 35.0)) * (eighth % 2 ? 0.16 : 0.24);

        const double bassHz = noteHz (bassLine[eighth % 8]);
        // The phase runs on through note changes, so a new pitch continues the wave where the last
        // one left it.
        bassPhase += bassHz / rate;
        // The first factor rises with a time constant of 2.5 ms to soften the attack; the second
        // lets the note fall to about 45% by the end of its 0.2 s.
        const double bassEnvelope = (1.0 - std::exp (-inEighth * 400.0)) * std::exp (-inEighth * 4.0);
        const double bass = bassFilter.process (saw (bassPhase, 12)) * bassEnvelope * 0.5;

        // Sustained chord, slightly detuned between the sides, fading in.
        double pad[2] = {};
        const double padEnvelope = (1.0 - std::exp (-t * 3.0)) * 0.06;
        for (int side = 0; side < 2; ++side)
            for (int n = 0; n < 4; ++n)
            {
                // The left side is about 2.6 cents flat and the right as much sharp. Separate
                // phases per side let the two drift apart, which widens the chord.
                padPhase[side][n] += noteHz (chord[n]) * (side == 0 ? 0.9985 : 1.0015) / rate;
                pad[side] += saw (padPhase[side][n], 8) * padEnvelope;
            }
        pad[0] = padFilterL.process (pad[0]);
        pad[1] = padFilterR.process (pad[1]);

        const double centre = kick + snare * 0.9 + bass;
        // tanh rounds off peaks instead of cutting them, and the 0.7 keeps the result within
        // -0.7..0.7 however loud the mix is. The hat leans left through its 1.3 and 0.7 weights.
        buffer.setSample (0, i, (float) std::tanh (centre + hat * 1.3 + pad[0]) * 0.7f);
        buffer.setSample (1, i, (float) std::tanh (centre + hat * 0.7 + pad[1]) * 0.7f);
    }

    // A FileOutputStream on an existing file starts at its end, so an old recording must go first
    // or the new one would be appended to it.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, frames))
        throw std::runtime_error ("cannot write the recording");
}

// Measures each character by laying it out alone and taking the bounds of its outline. Throws if
// the table can't be written.
void writeDigitMetrics (const juce::File& file, const juce::File& digitFont)
{
    juce::MemoryBlock data;
    digitFont.loadFileAsData (data);
    auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    // At a height of 1000 every measurement is already in thousandths of the font height, so
    // rounding is all that remains.
    const juce::Font font = juce::Font (typeface).withHeight (1000.0f);

    juce::String text;
    text << "MTT 1\n"
         << "# Glyph metrics of \"01 Digit.ttf\" in thousandths of the font height.\n"
         << "font \"01 Digit.ttf\"\n"
         << "family \"" << typeface->getName() << "\"\n"
         << "style \"" << typeface->getStyle() << "\"\n"
         << "ascent " << juce::roundToInt (font.getAscent()) << "\n"
         << "descent " << juce::roundToInt (font.getDescent()) << "\n"
         << "# glyph <code point> <advance> <ink left> <ink top> <ink right> <ink bottom>; y grows downwards from the baseline\n";

    const juce::String characters ("0123456789.:- ");
    for (auto c : characters)
    {
        juce::GlyphArrangement glyphs;
        // Placing the baseline at y = 0 makes ink above it negative, as the table's header
        // promises.
        glyphs.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        // The space has no outline, so its ink box is all zeros; its advance still comes from the
        // string width.
        const auto ink = outline.getBounds();
        text << "glyph " << juce::String::formatted ("U+%04X", (int) c) << " "
             << juce::roundToInt (font.getStringWidthFloat (juce::String::charToString (c))) << " "
             << juce::roundToInt (ink.getX()) << " " << juce::roundToInt (ink.getY()) << " "
             << juce::roundToInt (ink.getRight()) << " " << juce::roundToInt (ink.getBottom()) << "\n";
    }

    // No Unicode header and fixed "\n" line endings keep the file's bytes the same on every
    // platform.
    if (! file.replaceWithText (text, false, false, "\n"))
        throw std::runtime_error ("cannot write the digit metrics");
}

// Queues every entry in the builder first and writes the archive in one go at the end. The layers
// must arrive bottom first, since the file numbers and the manifest follow the vector's order.
void writeDesignDocument (const juce::File& file, const std::vector<Layer>& layers)
{
    juce::ZipFile::Builder zip;
    auto add = [&] (const juce::MemoryBlock& block, const juce::String& path) {
        // The stream must keep its own copy (true): the builder reads it only in writeToStream,
        // long after addText's temporary block is gone.
        zip.addEntry (new juce::MemoryInputStream (block, true), 9, path, documentTime);
    };
    auto addText = [&] (const std::string& text, const juce::String& path) { add (juce::MemoryBlock (text.data(), text.size()), path); };

    nlohmann::json manifest;
    manifest["document"] = "Qor_Back";
    manifest["width"] = panelWidth;
    manifest["height"] = panelHeight;
    manifest["light"] = "from the top left";
    // Created as an array up front so that an empty layer list still writes []. The controls and
    // displays lists in layout.json become arrays at their first push_back instead.
    manifest["layers"] = nlohmann::json::array();
    int index = 1;
    for (const auto& layer : layers)
    {
        // The two-digit prefix makes names sort in layer order: the first layer gets "layers/01-"
        // before its name.
        const auto path = juce::String::formatted ("layers/%02d-", index++) + layer.name + ".png";
        add (layer.png, path);
        manifest["layers"].push_back ({ { "name", layer.name.toStdString() }, { "file", path.toStdString() },
                                        { "blend", "normal" }, { "opacity", 1.0 } });
    }
    addText (manifest.dump (2) + "\n", "manifest.json");

    nlohmann::json layout;
    layout["space"] = { panelWidth, panelHeight };
    // A braced list made up of pairs that start with a string becomes a JSON object, while plain
    // number lists such as the bounds become arrays.
    for (const auto& p : placements())
        layout["controls"].push_back ({ { "member", p.member }, { "image", p.resource },
                                        { "bounds", { p.bounds.getX(), p.bounds.getY(), p.bounds.getWidth(), p.bounds.getHeight() } },
                                        { "frames", p.frames }, { "defaultFrame", p.defaultFrame },
                                        { "frameInUpperHalf", p.upperHalfOnly } });
    const std::vector<std::pair<const char*, juce::Rectangle<int>>> displays { { "presetBox", presetBoxBounds },
                                                                                { "leftMeter", leftMeterBounds },
                                                                                { "rightMeter", rightMeterBounds } };
    for (const auto& [name, b] : displays)
        layout["displays"].push_back ({ { "member", name }, { "bounds", { b.getX(), b.getY(), b.getWidth(), b.getHeight() } } });
    // The needle strip runs backwards: the last of its 60 frames is the rest position and frame 0
    // full reduction.
    layout["needle"] = { { "pivot", { needlePivot.x, needlePivot.y } }, { "sweepDegrees", needleSweepDegrees },
                         { "restFrame", 59 }, { "fullReductionFrame", 0 } };
    layout["knobTravelDegrees"] = 270;
    layout["stepSelectorsDegrees"] = { -100, 100 };
    addText (layout.dump (2) + "\n", "layout.json");

    // The panel size here is plain text, so a change to panelWidth or panelHeight must be repeated
    // by hand.
    addText ("Qor_Back: design document of the Vesmor front panel (1701 x 1889).\n"
             "manifest.json  layer order, bottom first; all layers use normal blending.\n"
             "layers/        one full-size PNG per layer: brushed metal, windows, print, hardware.\n"
             "layout.json    every control's bounds in the design space, its strip and frame count,\n"
             "               the needle's pivot and sweep and the knobs' travel.\n"
             "Flattening the layers in order gives Qor_Back.png. Made by tools/skin-generator.\n",
             "README.txt");

    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! zip.writeToStream (out, nullptr))
        throw std::runtime_error ("cannot write the design document");
}

// Paints the background, then one frame per control, then the lit meters, then the preset text,
// each over the last. With busy false, every control shows its default frame and the meters are
// left unlit.
juce::Image composeEditor (const ImageSet& images, float scale, bool busy)
{
    const int width = (int) (panelWidth * scale);
    const int height = (int) (panelHeight * scale);
    juce::Image face (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (face);
    g.drawImage (images.at ("Qor_Back.png"), 0, 0, width, height, 0, 0, panelWidth, panelHeight);
    // Set after the background, which is already sized in output pixels. Everything below is drawn
    // in panel coordinates and scaled by this; moved earlier, it would scale the background twice.
    g.addTransform (juce::AffineTransform::scale (scale));

    // The busy face: reduction on the needle, both meters lit, the left clip lamp on, Ultra
    // and Hammer Mode on, the equaliser first.
    const std::map<juce::String, int> busyFrames { { "gainReductionNeedle", 36 }, { "ultraSwitch", 1 },
                                                   { "hammerModeSwitch", 1 }, { "eqPrePostSwitch", 0 } };
    for (const auto& p : placements())
    {
        const auto& strip = images.at (p.resource);
        // Frames are stacked vertically at equal height, so frame n starts at n * frameHeight.
        const int frameHeight = strip.getHeight() / p.frames;
        // Such a control's frame covers just the top half of its bounds: bounds 100 high get a
        // frame 50 high.
        const int destHeight = p.upperHalfOnly ? p.bounds.getHeight() / 2 : p.bounds.getHeight();
        const auto busyFrame = busyFrames.find (p.member);
        const int frame = busy && busyFrame != busyFrames.end() ? busyFrame->second : p.defaultFrame;
        g.drawImage (strip, p.bounds.getX(), p.bounds.getY(), p.bounds.getWidth(), destHeight, 0, frame * frameHeight,
                     strip.getWidth(), frameHeight);
    }

    if (busy)
    {
        const auto& led = images.at ("meter_led.png");
        const auto& clip = images.at ("clip_led.png");
        // The lamp is drawn before the level bar, so the bar stays on top where they overlap. Each
        // bar frame is 4 x 140 pixels, and meterFrame turns the level into a frame index.
        for (const auto& [meter, level, clipping] : { std::tuple { leftMeterBounds, 0.41, true }, std::tuple { rightMeterBounds, 0.3, false } })
        {
            if (clipping)
                g.drawImageWithin (clip, meter.getX() + 2, meter.getY() + 50, meter.getWidth() - 2, meter.getHeight(),
                                   juce::RectanglePlacement::centred);
            g.drawImage (led, meter.getX(), meter.getY(), meter.getWidth(), meter.getHeight(), 0, meterFrame (level) * 140, 4, 140);
        }
    }

    // The preset box's text, as its look draws it.
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (fonts().wordmark).withHeight (36.0f));
    g.drawText ("Default", presetBoxBounds.getX() + 6, presetBoxBounds.getY() + 1, presetBoxBounds.getWidth() - 36,
                presetBoxBounds.getHeight() - 2, juce::Justification::centredLeft);
    return face;
}

// Shows the panel on the left and sample frames of each strip in a labelled grid on the right. The
// grid is walked twice, once to size the sheet and once to draw it.
juce::Image contactSheet (const ImageSet& images)
{
    const int panelShown = 620;
    const int cell = 120;
    const int columns = 8;
    const int labelHeight = 18;

    // The count is the strip's total number of frames and sets the frame height, so it must match
    // the image, and each listed frame must be below it.
    struct Entry
    {
        juce::String name;
        std::vector<int> frames;
        int count;
    };
    std::vector<Entry> entries {
        { "OutputKnob.png", { 0, 29, 58 }, 60 }, { "FKnob.png", { 0, 30, 59 }, 60 }, { "FGainKnob.png", { 1, 30, 59 }, 60 },
        { "ThreshKnob.png", { 0, 59 }, 60 }, { "DecayKnob.png", { 0, 2, 5 }, 6 }, { "RatioKnob.png", { 0, 2, 4 }, 5 },
        { "knob_bidirectional.png", { 64, 0, 128 }, 130 }, { "knob.png", { 0, 29, 58 }, 60 }, { "knob_reverse.png", { 0, 29, 58 }, 60 },
        { "VU_Needle.png", { 59, 30, 0 }, 60 }, { "PowerOffOn.png", { 0, 1 }, 2 }, { "HmodeOnOff.png", { 0, 1 }, 2 },
        { "Light_OffOn.png", { 0, 1 }, 2 }, { "autoG.png", { 0, 1 }, 2 }, { "ultrX.png", { 0, 1 }, 2 },
        { "prepostB.png", { 0, 1 }, 2 }, { "LeftPreset_60x60.png", { 0, 1 }, 2 }, { "RightPreset_60x60.png", { 0, 1 }, 2 },
        { "Save_60x60.png", { 0, 1 }, 2 }, { "Delete_60x60.png", { 0, 1 }, 2 }, { "button_settings_151x72.png", { 0, 1 }, 2 },
        { "meter_led.png", { 0, 20, 40, 60, 140 }, 141 }, { "clip_led.png", { 0 }, 1 },
    };

    // Each frame gets its own cell; an entry's frames stay together on a row when they fit.
    int slots = 0;
    for (auto& e : entries)
    {
        // The drawing loop repeats this rule and must stay the same, or cells would land outside
        // the counted rows. After two entries of 3 frames, slots is 6; a third would need 9
        // columns, so it moves to slot 8, the next row. Entries should have at most 8 frames to
        // fit a row.
        if (slots % columns + (int) e.frames.size() > columns)
            slots += columns - slots % columns;
        slots += (int) e.frames.size();
    }
    // Rounds up to whole rows. The list above fills 64 slots, so 8 rows, and the grid needs 8 *
    // 138 + 40 = 1144 pixels of height.
    const int rows = (slots + columns - 1) / columns;
    const int sheetWidth = panelShown + 40 + columns * cell;
    // Multiplying first keeps the fraction that an integer panelHeight / panelWidth would drop:
    // 620 * 1889 / 1701 gives 688, not 620.
    const int panelHeightShown = panelShown * panelHeight / panelWidth;
    const int sheetHeight = juce::jmax (panelHeightShown + 40, rows * (cell + labelHeight) + 40);

    juce::Image sheet (juce::Image::RGB, sheetWidth, sheetHeight, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1c1c1e));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (images.at ("Qor_Back.png"), 20, 20, panelShown, panelHeightShown, 0, 0, panelWidth, panelHeight);

    g.setFont (juce::Font (fonts().legend).withHeight (12.0f));
    int slot = 0;
    for (const auto& e : entries)
    {
        if (slot % columns + (int) e.frames.size() > columns)
            slot += columns - slot % columns;
        const auto& image = images.at (e.name);
        const int frameHeight = image.getHeight() / e.count;
        for (size_t i = 0; i < e.frames.size(); ++i, ++slot)
        {
            const int x = panelShown + 40 + (slot % columns) * cell;
            const int y = 20 + (slot / columns) * (cell + labelHeight);
            auto area = juce::Rectangle<int> (x + 6, y + 6, cell - 12, cell - 12);
            g.setColour (juce::Colour (0xff2e2f32));
            g.fillRect (area.expanded (4));
            // The smaller ratio fits the whole frame into the 108-pixel square without distortion,
            // enlarging small frames too. A 4 x 140 meter frame is limited by its height, 108 /
            // 140, and comes out 3 pixels wide; the minimum of 1 keeps even thinner frames
            // visible.
            const float fit = juce::jmin ((float) area.getWidth() / (float) image.getWidth(), (float) area.getHeight() / (float) frameHeight);
            const int w = juce::jmax (1, (int) (image.getWidth() * fit));
            const int h = juce::jmax (1, (int) (frameHeight * fit));
            g.drawImage (image, area.getCentreX() - w / 2, area.getCentreY() - h / 2, w, h, 0, e.frames[i] * frameHeight,
                         image.getWidth(), frameHeight);
            g.setColour (juce::Colours::lightgrey);
            // The label starts at y + 118, exactly where the cell's grey background ends.
            g.drawText (e.name.upToFirstOccurrenceOf (".", false, false) + " #" + juce::String (e.frames[i]), x, y + cell - 2, cell,
                        labelHeight, juce::Justification::centred, true);
        }
    }
    return sheet;
}

// Reports failure by returning false rather than throwing, so the caller must check the result. An
// existing file is deleted first and is gone even if the write then fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace skin
