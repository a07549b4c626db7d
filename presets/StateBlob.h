#pragma once

#include <juce_data_structures/juce_data_structures.h>

// A state blob is the parameter state tree in JUCE's binary value-tree form. It arrives
// from outside (a host's project, a preset file), so it is checked before JUCE builds a
// tree from it: JUCE's reader trusts every count in the stream, allocates by them,
// recurses without a limit and asserts on malformed input.

// Larger inputs are not state blobs: a real one holds a few dozen small properties.
constexpr int maximumStateBlobSize = 1 << 20;

// The tree stored in the bytes, or an invalid tree when they are not a complete,
// well-formed value tree whose root has the given type and whose parameter values
// ("PARAM" children's "value") are finite numbers. Never reads outside the bytes and
// allocates in proportion to them at most.
juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& rootType);
