#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace testing_support
{
// Writes the buffer as a PCM WAV file (16 or 24 bits) or a float one (32), replacing the
// file; false when it cannot.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);

// The WAV file's samples, or an empty buffer when it cannot be read.
juce::AudioBuffer<float> readWav (const juce::File& file);

struct ProcessRun
{
    int exitCode = -1;
    juce::String output;
};

// Runs a command to its end (at most a minute) and keeps what it printed.
ProcessRun runProcess (const juce::StringArray& command);
} // namespace testing_support
