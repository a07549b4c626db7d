// The render tool as a user runs it: files in, files out, messages and exit codes.

#include "support/AudioFiles.h"
#include "support/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
testing_support::ProcessRun render (const juce::StringArray& arguments)
{
    juce::StringArray command { VESMOR_RENDER_TOOL };
    command.addArray (arguments);
    return testing_support::runProcess (command);
}

// The tests here share this folder, so files written by one test are still there for the next.
juce::File folder()
{
    auto dir = testing_support::testHome().getChildFile ("render-tool");
    dir.createDirectory();
    return dir;
}

// A second of a tone that steps from quiet to loud, 24-bit stereo.
juce::File writeInput (double rate)
{
    // The rate is part of the name, so inputs of different rates do not replace each other.
    const auto file = folder().getChildFile ("input-" + juce::String (rate, 0) + ".wav");
    const int length = static_cast<int> (rate);
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < length; ++n)
            audio.setSample (c, n, (n < length / 2 ? 0.05f : 0.5f)
                                       * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 300.0 * n / rate)));

    // createOutputStream appends to a file that exists, so without this the new WAV would be
    // written behind the old one.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    // The writer now owns the stream and deletes it. Without the release it would be deleted
    // twice.
    stream.release();
    // The writer completes the file when it is destroyed at the end of this function, so the
    // caller gets a finished WAV.
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

// The reader takes over the stream; the true argument has the stream deleted if no reader can be
// made. The result is then null, so callers check it before use.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

// Returns the whole file, header included, so a comparison also covers format and length. A file
// that cannot be read gives an empty block.
juce::MemoryBlock samplesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}
} // namespace

TEST (RenderTool, WritesTheOutputAndThePlotAndPrintsTheLevels)
{
    const auto input = writeInput (48000.0);
    // Nothing here creates the folder "out"; the tool has to do it.
    const auto output = folder().getChildFile ("out/rendered.wav");
    // Settings are given by ID and the automation by a name with a space. Its time, 0.5 s, is also
    // where the input becomes louder.
    const auto run = render ({ input.getFullPathName(), "-o", output.getFullPathName(), "RatioKnob=3", "driveKnob=0.3",
                               "Ultra Mode@0.5=on" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    for (const char* expected : { "input", "output", "peak dBFS", "RMS dBFS", "gain reduction", "latency", "rendered.png" })
        EXPECT_TRUE (run.output.contains (expected)) << expected << "\n" << run.output;
    // No progress bar when the output is not a terminal.
    EXPECT_FALSE (run.output.contains ("\r"));

    auto reader = readerFor (output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // No --bits was given, and the output has the 24 bits of the input.
    EXPECT_EQ (reader->bitsPerSample, 24u);
    // One second at 48 kHz, the same as the input: latency must neither lengthen nor shorten the
    // file.
    EXPECT_EQ (reader->lengthInSamples, 48000);

    const auto plot = juce::ImageFileFormat::loadFrom (output.withFileExtension ("png"));
    EXPECT_EQ (plot.getWidth(), 1600);
    EXPECT_EQ (plot.getHeight(), 1000);
}

TEST (RenderTool, SavedStateRestoresTheSameSettings)
{
    const auto input = writeInput (44100.0);
    const auto state = folder().getChildFile ("settings.bin");
    const auto direct = folder().getChildFile ("direct.wav");
    const auto restored = folder().getChildFile ("restored.wav");

    // Renders with three settings and saves the state. Both runs write 32 bits, so that rounding
    // to 24 bits cannot hide a small difference.
    auto run = render ({ input.getFullPathName(), "-o", direct.getFullPathName(), "--no-plot", "--bits", "32",
                         "DecayKnob=5", "HModeButton=on", "drymixKnob=60", "--save-state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_TRUE (state.existsAsFile());

    // No parameters are given this time, so the same sound can only come from the state file.
    run = render ({ input.getFullPathName(), "-o", restored.getFullPathName(), "--no-plot", "--bits", "32",
                    "--state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto a = samplesOf (direct), b = samplesOf (restored);
    // One second of stereo at four bytes a sample is 352800 bytes, and the header comes on top.
    // The check also matters for the next line, as two empty blocks would compare equal.
    EXPECT_GT (a.getSize(), 44100u * 2 * 4);
    EXPECT_TRUE (a == b) << "the restored settings rendered differently";
}

TEST (RenderTool, RefusesWhatItCannotDoWithoutWritingAnything)
{
    const auto input = writeInput (48000.0);
    const auto output = folder().getChildFile ("refused.wav");
    const auto text = folder().getChildFile ("not-audio.wav");
    // The name ends in .wav but the content is text, so the refusal has to come from reading the
    // file.
    text.replaceWithText ("not a WAV file");

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };
    // Exit code 2 stands for a command that cannot be carried out as written, 1 for an input that
    // cannot be read. The message has to appear somewhere in what the tool prints.
    const Case cases[] = {
        { { input.getFullPathName(), "-o", output.getFullPathName(), "volume=3" }, 2, "no parameter \"volume\"" },
        { { input.getFullPathName(), "-o", output.getFullPathName(), "driveKnob=0.9" }, 2, "driveKnob takes 0.01 to 0.5" },
        { { input.getFullPathName(), "-o", output.getFullPathName(), "--bits", "12" }, 2, "--bits" },
        { { text.getFullPathName(), "-o", output.getFullPathName() }, 1, "cannot read" },
        { { folder().getChildFile ("missing.wav").getFullPathName(), "-o", output.getFullPathName() }, 1, "cannot read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = render (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // The cases share one output path, so a file written by one of them would make the later
        // ones fail as well.
        EXPECT_FALSE (output.exists());
    }
}
