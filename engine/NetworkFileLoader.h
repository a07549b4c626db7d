#pragma once

// Reading a network file (the JSON export of a PyTorch LSTM layer and linear layer) into
// the layout that the LSTM step runs on. The file lists its gates as i, f, g, o; the
// layer stores them as f, i, o, g.

#include "LstmModel.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

using FloatMatrix = std::vector<std::vector<float>>;

// A network file whose arrays are too short or ragged for what the loader reads.
struct NetworkFileError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

FloatMatrix transposeMatrix (const FloatMatrix& matrix);

template <int N>
void packInputWeights (LstmLayer<N>& layer, const FloatMatrix& transposedInputWeights);

template <int N>
void loadLstmLayer (const nlohmann::json& stateDict, const std::string& prefix, LstmLayer<N>& layer);

void loadDenseLayer (const nlohmann::json& stateDict, const std::string& prefix, DenseLayer& dense);
