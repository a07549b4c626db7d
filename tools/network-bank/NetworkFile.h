#pragma once

// The weights of one network in the layout of the network file (PyTorch's LSTM layer:
// gate rows i, f, g, o; one input), and the file's exact text.

#include <array>
#include <string>

namespace networkbank
{
constexpr int hiddenUnits = 40;
constexpr int gateRows = 4 * hiddenUnits;

struct NetworkWeights
{
    std::array<float, gateRows> inputWeights {};                       // rec.weight_ih_l0, one column
    std::array<std::array<float, hiddenUnits>, gateRows> recurrentWeights {}; // rec.weight_hh_l0
    std::array<float, gateRows> inputBias {};                          // rec.bias_ih_l0
    std::array<float, gateRows> recurrentBias {};                      // rec.bias_hh_l0
    std::array<float, hiddenUnits> denseWeights {};                    // lin.weight[0]
    float denseBias = 0.0f;                                            // lin.bias[0]
};

// A float as Python writes the double it widens to: the shortest decimal that reads back
// as that double, in fixed notation from 1e-4 up to 1e16 and with an exponent of at least
// two digits outside that range ("1e-05", "1.5e+16"). Throws on a value that is not finite.
std::string pythonFloatText (float value);

// The one-line network file, byte for byte what Python's json.dumps writes for the same
// values.
std::string networkFileText (const NetworkWeights& weights);

// Reads a network file with input size 1. Throws on a malformed file.
NetworkWeights parseNetworkFile (const std::string& text);
} // namespace networkbank
