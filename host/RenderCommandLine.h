#pragma once

// The render tool's command line: an input WAV, options and parameter settings.

#include "host/OfflineRender.h"

struct RenderCommand
{
    juce::File input;
    juce::File output;
    juce::File plot;      // no file: no plot
    juce::File stateIn;   // a state blob or preset file restored before the settings
    juce::File stateOut;  // where to write the state after rendering
    int bitsPerSample = 0; // 0: the input's
    bool listParameters = false;
    bool help = false;
    RenderSettings settings;
};

// Throws std::invalid_argument with a message meant for the user.
RenderCommand parseRenderCommand (const juce::StringArray& arguments, const juce::File& workingDirectory);

// A number, or on/off, true/false, yes/no for switches.
float parseParameterValue (const juce::String& text);

juce::String renderUsage (const juce::String& programName);
