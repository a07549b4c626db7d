// The embedded fonts, the recording, the digit metrics and the panel's design document.

#include <BinaryData.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <set>

namespace
{
// Returns a copy of the resource, or an empty block for an unknown name, so callers notice a
// missing resource by its size.
juce::MemoryBlock resource (const char* name)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

TEST (Fonts, EveryFontLoadsAsATypefaceWithOutlines)
{
    // TrueType outlines for .ttf, CFF outlines ("OTTO") for the two OpenType names.
    const std::pair<const char*, bool> fonts[] = {
        { "Techovier_Black_ttf", false }, { "Techovier_Bold_otf", true },  { "Techovier_Light_ttf", false },
        { "Techovier_Thin_ttf", false },  { "Techovier_ttf", false },      { "_01_Digit_ttf", false },
        { "CHUBBYCHOOSEMIBOLD_OTF", true }, { "VogieSemiBoldExpanded_ttf", false }, { "basic_sans_serif_7_ttf", false },
    };
    // Collects name plus style, since faces of one family can share the name. Two resources
    // holding the same face would leave fewer than nine entries.
    std::set<juce::String> faces;
    for (const auto& [name, cff] : fonts)
    {
        SCOPED_TRACE (name);
        const auto data = resource (name);
        // Fatal on failure, because the signature check below reads four bytes without looking at
        // the size.
        ASSERT_GT (data.getSize(), 1000u);
        const auto* bytes = static_cast<const char*> (data.getData());
        if (cff)
            EXPECT_EQ (std::memcmp (bytes, "OTTO", 4), 0);
        else
            EXPECT_EQ (std::memcmp (bytes, "\x00\x01\x00\x00", 4), 0);

        const auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().isNotEmpty());
        faces.insert (typeface->getName() + " " + typeface->getStyle());

        // Lays out four digits at height 36 and measures the box around all of them (-1 means up
        // to the last glyph). A face that loads but has empty digits would fail the two limits.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (typeface).withHeight (36.0f), "0123", 0.0f, 0.0f);
        const auto ink = glyphs.getBoundingBox (0, -1, true);
        EXPECT_GT (ink.getWidth(), 30.0f);
        EXPECT_GT (ink.getHeight(), 15.0f);
    }
    EXPECT_EQ (faces.size(), 9u) << "nine distinct faces";
}

TEST (Fonts, PresetBoxFontCoversEveryPrintableAsciiCharacter)
{
    // Preset names are typed by users; none of their characters may fall back to nothing.
    const auto data = resource ("VogieSemiBoldExpanded_ttf");
    const auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    ASSERT_NE (typeface, nullptr);
    const auto font = juce::Font (typeface).withHeight (36.0f);
    // Returns the bounds of the drawn outline rather than the advance width, so a character that
    // only takes up space counts as empty.
    auto inkOf = [&] (juce::juce_wchar c) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (c), 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds();
    };

    // A character the face lacks shows as its missing-glyph picture (or nothing).
    const auto missing = inkOf (0xe000);
    // Covers 0x21 to 0x7e, 94 characters. The space at 0x20 is left out because it has no ink. The
    // comparison is by bounds, so a glyph whose box equals the missing-glyph box is reported as
    // missing.
    for (juce::juce_wchar c = 0x21; c < 0x7f; ++c)
    {
        const auto ink = inkOf (c);
        EXPECT_FALSE (ink.isEmpty()) << (char) c;
        EXPECT_NE (ink, missing) << (char) c;
    }
}

TEST (Recording, IsTwoTrack96kHz24BitProgramMaterial)
{
    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, and the final true deletes the stream if no reader
    // can be made. The false lets the stream read the embedded bytes in place.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (BinaryData::_2TRK_96_wav, (size_t) BinaryData::_2TRK_96_wavSize, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 96000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    // 131072 samples at 96 kHz last about 1.37 seconds. Fatal on failure, since the buffer and the
    // loops below use this length.
    ASSERT_EQ (reader->lengthInSamples, 131072);

    juce::AudioBuffer<float> audio (2, 131072);
    ASSERT_TRUE (reader->read (&audio, 0, 131072, 0, true, true));
    for (int channel = 0; channel < 2; ++channel)
    {
        // Magnitude is the largest absolute sample. The lower limit rejects a silent or very quiet
        // channel, the upper one a channel that reaches full scale.
        const float peak = audio.getMagnitude (channel, 0, 131072);
        EXPECT_GT (peak, 0.3f) << "channel " << channel;
        EXPECT_LT (peak, 0.99f) << "channel " << channel << " must not clip";
        EXPECT_GT (audio.getRMSLevel (channel, 0, 131072), 0.05f);
    }

    // Stereo, not two copies of one signal; and loud drum hits against quieter gaps.
    double difference = 0.0;
    for (int i = 0; i < 131072; ++i)
        difference += std::abs (audio.getSample (0, i) - audio.getSample (1, i));
    // Mean absolute difference per sample; two identical channels would give exactly 0.
    EXPECT_GT (difference / 131072.0, 1e-3);
    float quietest = 1.0f, loudest = 0.0f;
    // Windows of 4800 samples are 50 ms at 96 kHz. 27 whole windows fit, and the last 1472 samples
    // are left out so that no partial window distorts the minimum.
    for (int start = 0; start + 4800 <= 131072; start += 4800)
    {
        const float rms = audio.getRMSLevel (0, start, 4800);
        quietest = juce::jmin (quietest, rms);
        loudest = juce::jmax (loudest, rms);
    }
    // A factor of two in RMS is about 6 dB between the loudest and the quietest window.
    EXPECT_GT (loudest, 2.0f * quietest) << "program material has dynamics for a compressor to work on";
}

TEST (DigitMetrics, DescribesEveryDigitOfTheDigitFont)
{
    const juce::String text (BinaryData::_01_Digit_mtt, (size_t) BinaryData::_01_Digit_mttSize);
    ASSERT_TRUE (text.startsWith ("MTT 1\n"));
    EXPECT_TRUE (text.contains ("font \"01 Digit.ttf\""));
    for (char digit = '0'; digit <= '9'; ++digit)
    {
        // Takes the rest of the digit's line after its code point: '0' is looked up as "glyph
        // U+0030 ". The trailing space stops a longer code from matching. A digit with no line
        // gives an empty string, hence no tokens, and fails the count of five.
        const auto line = text.fromFirstOccurrenceOf (juce::String::formatted ("glyph U+%04X ", (int) digit), false, false)
                              .upToFirstOccurrenceOf ("\n", false, false);
        const auto numbers = juce::StringArray::fromTokens (line, " ", "");
        ASSERT_EQ (numbers.size(), 5) << digit;
        EXPECT_GT (numbers[0].getIntValue(), 0) << "advance of " << digit;
        EXPECT_LT (numbers[2].getIntValue(), numbers[4].getIntValue()) << "ink of " << digit;
    }
}

TEST (DesignDocument, HoldsThePanelLayersLayoutAndDescription)
{
    // ZipFile only refers to this stream, so the stream is declared first and outlives it.
    juce::MemoryInputStream stream (BinaryData::Qor_Back_pxd, (size_t) BinaryData::Qor_Back_pxdSize, false);
    juce::ZipFile zip (stream);
    ASSERT_GE (zip.getNumEntries(), 4);

    // Returns an empty block when the entry is missing or cannot be opened. For the JSON files
    // that makes the parser throw, which GoogleTest reports as a failure.
    auto read = [&] (const juce::String& path) {
        const auto* entry = zip.getEntry (path);
        juce::MemoryBlock block;
        if (entry != nullptr)
            if (std::unique_ptr<juce::InputStream> in { zip.createStreamForEntry (*entry) })
                in->readIntoMemoryBlock (block);
        return block;
    };

    const auto manifestBlock = read ("manifest.json");
    // The block has no terminating zero, so the parser gets an explicit end pointer.
    const auto manifest = nlohmann::json::parse (static_cast<const char*> (manifestBlock.getData()),
                                                 static_cast<const char*> (manifestBlock.getData()) + manifestBlock.getSize());
    ASSERT_GE (manifest.at ("layers").size(), 2u);

    // Flattening the layers in order gives the panel, pixel for pixel.
    juce::Image flat (juce::Image::RGB, 1701, 1889, true, juce::SoftwareImageType());
    {
        juce::Graphics g (flat);
        for (const auto& layer : manifest.at ("layers"))
        {
            const auto png = read (layer.at ("file").get<std::string>());
            const auto image = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
            // Layers must have the panel's full size, since each is drawn at the origin with no
            // offset or scaling.
            ASSERT_EQ (image.getWidth(), 1701);
            ASSERT_EQ (image.getHeight(), 1889);
            g.drawImageAt (image, 0, 0);
        }
    }
    const auto panel = juce::ImageFileFormat::loadFrom (BinaryData::Qor_Back_png, (size_t) BinaryData::Qor_Back_pngSize);
    int differing = 0;
    // Samples every third row and column, 630 by 567 pixels, to keep the per-pixel reads
    // affordable.
    for (int y = 0; y < 1889; y += 3)
        for (int x = 0; x < 1701; x += 3)
            differing += panel.getPixelAt (x, y) != flat.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);

    const auto layoutBlock = read ("layout.json");
    const auto layout = nlohmann::json::parse (static_cast<const char*> (layoutBlock.getData()),
                                               static_cast<const char*> (layoutBlock.getData()) + layoutBlock.getSize());
    ASSERT_EQ (layout.at ("controls").size(), 25u);
    for (const auto& control : layout.at ("controls"))
    {
        const auto file = control.at ("image").get<std::string>();
        int size = 0;
        juce::String name (file);
        // Turns the file name into its resource name: "LeftPreset_60x60.png" becomes
        // "LeftPreset_60x60_png", and hyphens are dropped. replaceCharacters maps character by
        // character, so "." and the blank each need their own "_".
        EXPECT_NE (BinaryData::getNamedResource (name.replaceCharacters (". ", "__").removeCharacters ("-").toRawUTF8(), size), nullptr)
            << file;
    }
    EXPECT_GT (read ("README.txt").getSize(), 0u);
}
} // namespace
