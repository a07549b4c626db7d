#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A state blob is the parameter state tree in JUCE's binary value-tree form. It arrives
// from outside (a host's project, a preset file), so it is checked before JUCE builds a
// tree from it: JUCE's reader trusts every count in the stream, allocates by them,
// recurses without a limit and asserts on malformed input.

// Larger inputs are not state blobs: a real one holds a few dozen small properties.
constexpr int maximumStateBlobSize = 1 << 20;

// The tree stored in the bytes, or an invalid tree when they are not a complete,
// well-formed value tree of the parameter state's type in which every value given to one
// of its parameters (a child's "value" whose "id" names it) is a number inside that
// parameter's range. Never reads outside the bytes and allocates in proportion to them at
// most. A tree it returns can be assigned to the parameter state's tree as it is.
juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters);

// The same checks without the parameters' ranges: every child's "value" only has to be a
// finite number. The parameter state asserts on values outside a range (and clamps them
// in a build without assertions), so callers that have the parameter state use the
// overload above.
juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& rootType);
