#include "presets/StateBlob.h"

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

namespace
{
// A real blob is two levels deep; the limit keeps hostile nesting off the stack.
constexpr int maximumNesting = 16;

// The markers of juce::var's binary form.
enum VarMarker : uint8_t
{
    varInt = 1,
    varBoolTrue = 2,
    varBoolFalse = 3,
    varDouble = 4,
    varString = 5,
    varInt64 = 6,
    varArray = 7,
    varBinary = 8
};

// Walks the stream as juce::ValueTree::readFromStream would read it, without building
// anything, and accepts it only when every read stays inside the bytes and nothing in
// it would make JUCE assert, allocate beyond the input's size or read out of step.
class StructureCheck
{
public:
    StructureCheck (const uint8_t* bytes, size_t size) : data (bytes), end (size) {}

    bool tree (int depth)
    {
        if (depth > maximumNesting || ! nonEmptyString())
            return false;

        int numProperties = 0;
        if (! count (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! nonEmptyString() || ! var (depth + 1))
                return false;

        int numChildren = 0;
        if (! count (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    size_t remaining() const { return end - position; }

    bool nonEmptyString()
    {
        const auto* start = data + position;
        const auto* terminator = static_cast<const uint8_t*> (std::memchr (start, 0, remaining()));

        if (terminator == nullptr || terminator == start)
            return false;

        const auto length = static_cast<size_t> (terminator - start);
        if (! validUtf8 (start, length))
            return false;

        position += length + 1;
        return true;
    }

    static bool validUtf8 (const uint8_t* text, size_t length)
    {
        return length <= static_cast<size_t> (std::numeric_limits<int>::max())
            && juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (text), static_cast<int> (length));
    }

    // juce::InputStream::readCompressedInt: a size byte (sign in the top bit, 0 to 4
    // bytes of magnitude), then the magnitude, little-endian.
    bool compressedInt (int& value)
    {
        if (remaining() < 1)
            return false;

        const auto sizeByte = data[position++];
        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

        if (numBytes > 4 || remaining() < numBytes)
            return false;

        uint32_t magnitude = 0;
        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<uint32_t> (data[position + i]) << (8 * i);

        position += numBytes;

        if (magnitude > static_cast<uint32_t> (std::numeric_limits<int>::max()))
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    bool count (int& value) { return compressedInt (value) && value >= 0; }

    bool skip (size_t numBytes)
    {
        if (remaining() < numBytes)
            return false;

        position += numBytes;
        return true;
    }

    // juce::var::readFromStream: a byte count, then a marker and the payload.
    bool var (int depth)
    {
        if (depth > maximumNesting)
            return false;

        int numBytes = 0;
        if (! count (numBytes))
            return false;

        if (numBytes == 0)
            return true;

        const auto payload = static_cast<size_t> (numBytes - 1);
        if (remaining() < 1 + payload)
            return false;

        const auto marker = data[position++];

        switch (marker)
        {
            case varInt:        return payload == 4 && skip (4);
            case varInt64:
            case varDouble:     return payload == 8 && skip (8);
            case varBoolTrue:
            case varBoolFalse:  return payload == 0;
            case varString:     return validUtf8 (data + position, payload) && skip (payload);
            case varArray:      return array (payload, depth);
            case varBinary:
            default:            return skip (payload);
        }
    }

    // An array's items are read by their own count; they must fill its byte count
    // exactly, or JUCE's reader would go on reading out of step.
    bool array (size_t payload, int depth)
    {
        const auto arrayEnd = position + payload;
        const auto outerEnd = end;
        end = arrayEnd;

        int numItems = 0;
        bool ok = count (numItems);

        for (int i = 0; ok && i < numItems; ++i)
            ok = var (depth + 1);

        ok = ok && position == arrayEnd;
        end = outerEnd;
        return ok;
    }

    const uint8_t* data;
    size_t end;
    size_t position = 0;
};

const juce::Identifier idProperty ("id"), valueProperty ("value");

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}

// The parameter state gives every child of the root whose "id" names a parameter to that
// parameter, whatever the child's type, as a float.
bool valuesFit (const juce::ValueTree& root, const juce::AudioProcessorValueTreeState* parameters)
{
    for (const auto& child : root)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto value = child.getProperty (valueProperty);

        if (parameters == nullptr)
        {
            if (! isNumber (value) || ! std::isfinite (static_cast<double> (value)))
                return false;

            continue;
        }

        const auto* parameter = parameters->getParameter (child.getProperty (idProperty).toString());

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto number = static_cast<float> (value);

        if (! isNumber (value) || ! std::isfinite (number) || number < range.start || number > range.end)
            return false;
    }

    return true;
}

juce::ValueTree readCheckedTree (const void* data, int sizeInBytes, const juce::Identifier& rootType,
                                 const juce::AudioProcessorValueTreeState* parameters)
{
    if (data == nullptr || sizeInBytes <= 0 || sizeInBytes > maximumStateBlobSize)
        return {};

    const auto size = static_cast<size_t> (sizeInBytes);
    StructureCheck check (static_cast<const uint8_t*> (data), size);

    if (! check.tree (0))
        return {};

    auto tree = juce::ValueTree::readFromData (data, size);

    if (! tree.hasType (rootType) || ! valuesFit (tree, parameters))
        return {};

    return tree;
}
} // namespace

juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::AudioProcessorValueTreeState& parameters)
{
    return readCheckedTree (data, sizeInBytes, parameters.state.getType(), &parameters);
}

juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& rootType)
{
    return readCheckedTree (data, sizeInBytes, rootType, nullptr);
}
