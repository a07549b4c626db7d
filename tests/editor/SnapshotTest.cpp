// Renders the editor with known parameter and level values at full size and at the
// default 30 % and compares the pictures with the reference renders in docs/editor/,
// which the README shows.
//
// After a deliberate change to the skin or the layout, regenerate the references with
//     VESMOR_UPDATE_SNAPSHOTS=1 xvfb-run -a build/tests/editor/editor_tests --gtest_filter='EditorSnapshot*'
// and look at them before committing. A failed comparison leaves the render beside the
// test executable ("<name>.actual.png").

#include "EditorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::File referenceFolder() { return juce::File (VESMOR_SOURCE_DIR).getChildFile ("docs/editor"); }

bool updatingReferences()
{
    return juce::SystemStats::getEnvironmentVariable ("VESMOR_UPDATE_SNAPSHOTS", {}) == "1";
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

struct Difference
{
    double meanPerChannel = 0.0;   // mean absolute difference of the 8-bit channels
    double shareFarOff = 0.0;      // share of pixels with a channel more than 32 off
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);

    double total = 0.0;
    long farOff = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = first.getPixelColour (x, y), q = second.getPixelColour (x, y);
            const int d[] = { std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                              std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) };
            total += d[0] + d[1] + d[2] + d[3];
            farOff += (d[0] > 32 || d[1] > 32 || d[2] > 32 || d[3] > 32) ? 1 : 0;
        }
    }

    const double pixels = static_cast<double> (a.getWidth()) * a.getHeight();
    return { total / (4.0 * pixels), static_cast<double> (farOff) / pixels };
}

class EditorSnapshot : public EditorTest
{
protected:
    // A setting worth seeing: a few knobs away from their defaults, Ultra Mode on, the
    // low shelf off, some gain reduction and one channel in the clip lamp.
    void setKnownValues()
    {
        const std::pair<const char*, float> values[] = {
            { "driveKnob", 0.2f }, { "outPKnob", 1.3f }, { "RatioKnob", 3.0f }, { "DecayKnob", 4.0f },
            { "LFKnob", 4.0f }, { "HFKnob", -3.0f }, { "LFFreqKnob", 150.0f }, { "HFFreqKnob", 8000.0f },
            { "intrimKnob", 3.0f }, { "outtrimKnob", -2.0f }, { "drymixKnob", 75.0f }, { "lpKnob", 15000.0f },
            { "hpKnob", 60.0f }, { "ultraButton", 1.0f }, { "HModeButton", 0.0f }, { "powerButton", 1.0f },
            { "HFButton", 1.0f }, { "LFButton", 0.0f }, { "AGButton", 1.0f }, { "PREPOSTButton", 0.0f },
        };

        for (const auto& [id, value] : values)
            setParameter (id, value);

        processor->gainReductionLevel = 0.55f;
        processor->leftMeterLevels[0] = 0.25f;
        processor->leftMeterLevels[1] = 0.15f;
        processor->rightMeterLevels[0] = 0.85f;
        processor->rightMeterLevels[1] = 0.38f;
    }

    void checkSnapshot (double sizeRatio, const juce::String& name)
    {
        setKnownValues();
        storeSetting (sizeRatio);
        auto editor = openEditor();

        const EditorTestAccess access { *editor };
        access.meter ("leftMeter").timerCallback();
        access.meter ("rightMeter").timerCallback();

        const auto render = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f)
                                .convertedToFormat (juce::Image::ARGB);
        const auto reference = referenceFolder().getChildFile (name + ".png");

        if (updatingReferences())
        {
            ASSERT_TRUE (writePng (render, reference)) << reference.getFullPathName();
            GTEST_SKIP() << "wrote " << reference.getFullPathName();
        }

        const auto expected = juce::ImageFileFormat::loadFrom (reference);
        ASSERT_TRUE (expected.isValid()) << "no reference render " << reference.getFullPathName();
        ASSERT_EQ (expected.getBounds(), render.getBounds());

        const auto difference = compare (render, expected.convertedToFormat (juce::Image::ARGB));
        const bool close = difference.meanPerChannel < 1.0 && difference.shareFarOff < 0.002;

        if (! close)
            writePng (render, juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                  .getSiblingFile (name + ".actual.png"));

        EXPECT_TRUE (close) << name << ": mean difference " << difference.meanPerChannel
                            << ", share of pixels far off " << difference.shareFarOff;
    }
};
} // namespace

TEST_F (EditorSnapshot, AtFullSize)
{
    checkSnapshot (1.0, "editor-full-size");
}

TEST_F (EditorSnapshot, AtTheDefaultSize)
{
    checkSnapshot (0.3, "editor-default-size");
}
