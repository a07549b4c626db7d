/*
 * Builds LSTM test networks in the file's layout, writes them out as JSON, and runs a
 * double-precision step to compare against. zeros fixes the array shapes and random fills them;
 * toJson writes whatever the arrays hold without checking them. TorchReference carries h and c
 * from one step to the next and refers to the network without copying it, so the network must
 * outlive it.
 */
#include "TorchNetwork.h"

#include <cmath>

TorchNetwork TorchNetwork::zeros (int inputSize)
{
    TorchNetwork n;
    n.inputSize = inputSize;
    // inputSize must not be negative, since the cast would turn it into an enormous row length.
    n.weightIh.assign (160, std::vector<float> (static_cast<size_t> (inputSize), 0.0f));
    n.weightHh.assign (160, std::vector<float> (40, 0.0f));
    n.biasIh.assign (160, 0.0f);
    n.biasHh.assign (160, 0.0f);
    n.linWeight.assign (40, 0.0f);
    return n;
}

TorchNetwork TorchNetwork::random (int inputSize, unsigned seed, float scale)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> u (-scale, scale);
    // The order of the loops below decides which draw goes where, so reordering them changes every
    // seeded network.
    auto n = zeros (inputSize);
    for (auto& row : n.weightIh)
        for (auto& w : row) w = 4.0f * u (rng); // input weights larger, so small inputs reach the gates
    for (auto& row : n.weightHh)
        for (auto& w : row) w = u (rng);
    for (auto& b : n.biasIh) b = u (rng);
    for (auto& b : n.biasHh) b = u (rng);
    for (auto& w : n.linWeight) w = u (rng);
    n.linBias = u (rng);
    return n;
}

nlohmann::json TorchNetwork::toJson() const
{
    nlohmann::json doc;
    doc["model_data"] = { { "model", "SimpleRNN" }, { "input_size", inputSize }, { "skip", 1 }, { "output_size", 1 },
                          { "unit_type", "LSTM" }, { "num_layers", 1 }, { "hidden_size", 40 }, { "bias_fl", true } };
    // The extra braces around linWeight make a matrix with one row of 40, and those around linBias
    // an array of one number.
    doc["state_dict"] = { { "rec.weight_ih_l0", weightIh }, { "rec.weight_hh_l0", weightHh },
                          { "rec.bias_ih_l0", biasIh },     { "rec.bias_hh_l0", biasHh },
                          { "lin.weight", { linWeight } },  { "lin.bias", { linBias } } };
    return doc;
}

double TorchReference::step (const std::vector<double>& inputs)
{
    const auto sigmoid = [] (double z) { return 1.0 / (1.0 + std::exp (-z)); };
    std::vector<double> z (160);
    for (size_t r = 0; r < 160; ++r)
    {
        double sum = static_cast<double> (net.biasIh[r]) + net.biasHh[r];
        for (size_t k = 0; k < static_cast<size_t> (net.inputSize); ++k)
            sum += static_cast<double> (net.weightIh[r][k]) * inputs[k];
        for (size_t k = 0; k < 40; ++k)
            sum += static_cast<double> (net.weightHh[r][k]) * h[k];
        z[r] = sum;
    }

    double y = net.linBias;
    for (size_t j = 0; j < 40; ++j)
    {
        // Rows come in blocks of 40 per gate: unit 3 uses z[3], z[43], z[83] and z[123]. All sums
        // were finished above, so overwriting h here cannot disturb them.
        const double i = sigmoid (z[j]), f = sigmoid (z[40 + j]), g = std::tanh (z[80 + j]), o = sigmoid (z[120 + j]);
        c[j] = f * c[j] + i * g;
        h[j] = o * std::tanh (c[j]);
        y += static_cast<double> (net.linWeight[j]) * h[j];
    }
    return y + inputs[0];
}
