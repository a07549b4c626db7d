#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace skin
{
// The 24 images of the resource table, in its order.
const std::vector<juce::String>& imageFileNames();

// Draws one image of the table (every one but the panel, which Panel.h makes).
juce::Image makeStrip (const juce::String& fileName);
} // namespace skin
