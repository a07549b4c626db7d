/*
 * Moves audio between buffers and WAV files through JUCE's WAV format and runs child processes for
 * tests. Failures come back as false, an empty buffer or an exit code of -1.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace testing_support
{
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample)
{
    // A JUCE output stream on an existing file appends to it, so the old content has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                          static_cast<unsigned int> (audio.getNumChannels()),
                                                                          bitsPerSample, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream from here on. Releasing it earlier would leak it when no writer
    // is made, and keeping it would delete it twice.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;
    if (reader == nullptr)
        return audio;
    audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

ProcessRun runProcess (const juce::StringArray& command)
{
    juce::ChildProcess process;
    ProcessRun run;
    if (! process.start (command))
        return run;
    // Output is drained before the wait, because a child that fills the pipe would block and never
    // finish.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (process.getExitCode());
    return run;
}
} // namespace testing_support
