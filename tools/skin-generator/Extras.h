#pragma once

#include "Panel.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

namespace skin
{
using ImageSet = std::map<juce::String, juce::Image>;

// Two-track program material (drums, bass, chords): 96 kHz, 24-bit, stereo, 131,072 frames.
void writeRecording (const juce::File& file);

// Glyph metrics of the digit font, in the text format described in docs/skin/README.md.
void writeDigitMetrics (const juce::File& file, const juce::File& digitFont);

// The panel's design document: a ZIP of its layers, the layout and a description.
void writeDesignDocument (const juce::File& file, const std::vector<Layer>& layers);

// The editor's face with every control at its default, drawn the way the editor draws it
// (each frame stretched over its bounds, one uniform scale), at the given window scale;
// busy shows the displays and some switches in action.
juce::Image composeEditor (const ImageSet& images, float scale, bool busy);

// Panel and a few frames of every strip on one sheet.
juce::Image contactSheet (const ImageSet& images);

bool writePng (const juce::Image& image, const juce::File& file);
} // namespace skin
