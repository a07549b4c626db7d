#pragma once

// A network in the file's own layout (PyTorch gate order i, f, g, o), with a plain
// double-precision step using the exact logistic and tanh: the reference that the
// engine's vector step is checked against.

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

struct TorchNetwork
{
    int inputSize = 1;
    std::vector<std::vector<float>> weightIh; // 160 rows of inputSize
    std::vector<std::vector<float>> weightHh; // 160 rows of 40
    std::vector<float> biasIh, biasHh;        // 160 each
    std::vector<float> linWeight;             // 40
    float linBias = 0.0f;

    // Uniform weights in [-scale, scale] (PyTorch's default scale is 1/sqrt(40)).
    static TorchNetwork random (int inputSize, unsigned seed, float scale = 0.158f);
    static TorchNetwork zeros (int inputSize);

    nlohmann::json toJson() const;
    std::string toText() const { return toJson().dump(); }
};

class TorchReference
{
public:
    explicit TorchReference (const TorchNetwork& network) : net (network), h (40, 0.0), c (40, 0.0) {}

    // One step with the given input values; returns the dense output plus inputs[0].
    double step (const std::vector<double>& inputs);

private:
    const TorchNetwork& net;
    std::vector<double> h, c;
};
