#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace skin
{
struct Layer
{
    juce::String name;
    juce::Image image;       // ARGB, panel size, as decoded from `png`
    juce::MemoryBlock png;   // the layer as the design document stores it
};

// The panel in its design layers, bottom to top: brushed metal, windows, print, hardware.
std::vector<Layer> makePanelLayers();

// The layers flattened into the opaque background image.
juce::Image flatten (const std::vector<Layer>& layers);
} // namespace skin
