#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace networkbank_testing
{
// Runs one of this suite's Python scripts with Debian's interpreter (the one with
// PyTorch) and returns its exit code; output lands in the given log.
int runPythonScript (const std::string& script, const juce::StringArray& arguments, juce::String& log);

// A fresh folder below the test's private home.
juce::File scratchFolder (const std::string& name);

// Sine at the given frequency and peak level in dBFS.
std::vector<float> sine (double sampleRate, double hz, double levelDb, int numSamples);

// Amplitude of the component at hz, by correlation over the whole signal (the signal
// holds whole periods of hz).
double amplitudeAt (const std::vector<float>& x, double sampleRate, double hz, size_t from = 0);
} // namespace networkbank_testing
