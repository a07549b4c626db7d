/*
 * Turns the JSON text of a trained network into the weight arrays that the LSTM step reads.
 * loadFromJson parses the text, takes the input size from it and hands the matching network to
 * loadLstmLayer and loadDenseLayer. These fetch each array by key through readMatrix and
 * readVector, which check types and sizes first, so the copy loops can index without checks of
 * their own. Matrices are transposed and the gates reordered on the way. Failed checks throw
 * NetworkFileError; bad syntax, missing keys and wrong nesting throw the JSON library's
 * exceptions.
 */
#include "NetworkFileLoader.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
// Each gate owns 40 consecutive file rows, 160 in all. Unit j of a gate sits at the gate's offset
// plus j, so forget unit 5 is row 45.
constexpr size_t gateRows = lstmGates * lstmUnits;

// File row offsets of the gates in PyTorch's order i, f, g, o.
constexpr size_t fileInputRow = 0;
constexpr size_t fileForgetRow = lstmUnits;
constexpr size_t fileCandidateRow = 2 * lstmUnits;
constexpr size_t fileOutputRow = 3 * lstmUnits;

// The JSON library would read true and false as 1 and 0; in a network file they are
// the wrong type.
void requireNumbers (const nlohmann::json& values, const std::string& key)
{
    // The readers call this after get, which has already refused strings, nulls and wrong nesting,
    // so booleans are what is left to catch here.
    for (const auto& value : values)
    {
        if (value.is_array())
            requireNumbers (value, key);
        else if (! value.is_number())
            throw NetworkFileError ("\"" + key + "\" holds something other than numbers");
    }
}

// Reads rows of floats and checks, before anything is indexed, that there are at least
// minRows rows of one common length of at least minColumns.
FloatMatrix readMatrix (const nlohmann::json& stateDict, const std::string& key, size_t minRows, size_t minColumns)
{
    // A missing key throws here; operator[] on a const JSON object would be undefined instead.
    const auto& value = stateDict.at (key);
    auto matrix = value.get<FloatMatrix>();
    requireNumbers (value, key);

    if (matrix.size() < minRows)
        throw NetworkFileError ("\"" + key + "\" has " + std::to_string (matrix.size()) + " rows, expected at least " + std::to_string (minRows));

    // transposeMatrix takes its column count from the first row alone, so a shorter later row
    // would be read past its end.
    for (const auto& row : matrix)
        if (row.size() != matrix.front().size())
            throw NetworkFileError ("\"" + key + "\" has rows of unequal length");

    // The emptiness test guards front() for a caller that passes a minRows of 0.
    if (! matrix.empty() && matrix.front().size() < minColumns)
        throw NetworkFileError ("\"" + key + "\" has rows of " + std::to_string (matrix.front().size()) + " numbers, expected at least " + std::to_string (minColumns));

    return matrix;
}

std::vector<float> readVector (const nlohmann::json& stateDict, const std::string& key, size_t minLength)
{
    const auto& value = stateDict.at (key);
    auto values = value.get<std::vector<float>>();
    requireNumbers (value, key);

    if (values.size() < minLength)
        throw NetworkFileError ("\"" + key + "\" has " + std::to_string (values.size()) + " numbers, expected at least " + std::to_string (minLength));

    return values;
}
} // namespace

// Swaps rows and columns, so 160 file rows of N weights become N rows of 160. Every row must be at
// least as long as the first, which readMatrix ensures.
FloatMatrix transposeMatrix (const FloatMatrix& matrix)
{
    if (matrix.empty())
        return {};

    const auto columns = matrix.front().size();
    FloatMatrix result (columns, std::vector<float> (matrix.size(), 0.0f));

    for (size_t row = 0; row < matrix.size(); ++row)
        for (size_t col = 0; col < columns; ++col)
            result[col][row] = matrix[row][col];

    return result;
}

// Splits each transposed row into its four gate blocks. The caller must supply at least N rows of
// 160 values; anything beyond that is ignored. With k outside j, the 40 weights of one input lie
// side by side, as the step loads them in groups of four.
template <int N>
void packInputWeights (LstmLayer<N>& layer, const FloatMatrix& transposed)
{
    for (size_t k = 0; k < static_cast<size_t> (N); ++k)
    {
        for (size_t j = 0; j < lstmUnits; ++j)
        {
            layer.inputWeights[inputGate][k][j] = transposed[k][fileInputRow + j];
            layer.inputWeights[forgetGate][k][j] = transposed[k][fileForgetRow + j];
            layer.inputWeights[candidateGate][k][j] = transposed[k][fileCandidateRow + j];
            layer.inputWeights[outputGate][k][j] = transposed[k][fileOutputRow + j];
        }
    }
}

template <int N>
void loadLstmLayer (const nlohmann::json& stateDict, const std::string& prefix, LstmLayer<N>& layer)
{
    packInputWeights (layer, transposeMatrix (readMatrix (stateDict, prefix + "weight_ih_l0", gateRows, N)));

    // In the file a row is a receiving unit and a column the previous hidden unit k. Transposed,
    // the first index is k, which matches gateSums: it scales a whole run of 40 weights by one
    // h[k].
    const auto recurrent = transposeMatrix (readMatrix (stateDict, prefix + "weight_hh_l0", gateRows, lstmUnits));
    for (size_t j = 0; j < lstmUnits; ++j)
    {
        for (size_t k = 0; k < lstmUnits; ++k)
        {
            layer.recurrentWeights[inputGate][k][j] = recurrent[k][fileInputRow + j];
            layer.recurrentWeights[forgetGate][k][j] = recurrent[k][fileForgetRow + j];
            layer.recurrentWeights[candidateGate][k][j] = recurrent[k][fileCandidateRow + j];
            layer.recurrentWeights[outputGate][k][j] = recurrent[k][fileOutputRow + j];
        }
    }

    const auto inputBias = readVector (stateDict, prefix + "bias_ih_l0", gateRows);
    const auto recurrentBias = readVector (stateDict, prefix + "bias_hh_l0", gateRows);
    // Only the first 160 entries are used, but equal lengths keep the summing loop below inside
    // both arrays.
    if (inputBias.size() != recurrentBias.size())
        throw NetworkFileError ("\"" + prefix + "bias_ih_l0\" and \"" + prefix + "bias_hh_l0\" differ in length");

    // PyTorch keeps one bias for the input term and one for the recurrent term. Both are added to
    // the same gate sum, so they are merged once here and the step adds a single value.
    std::vector<float> sum (inputBias.size());
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = inputBias[i] + recurrentBias[i];

    for (size_t j = 0; j < lstmUnits; ++j)
    {
        layer.bias[inputGate][j] = sum[fileInputRow + j];
        layer.bias[forgetGate][j] = sum[fileForgetRow + j];
        layer.bias[candidateGate][j] = sum[fileCandidateRow + j];
        layer.bias[outputGate][j] = sum[fileOutputRow + j];
    }
}

// The layer has one output unit, so only row 0 of the weight matrix and entry 0 of the bias are
// used. The minimum sizes passed to the readers make both accesses valid.
void loadDenseLayer (const nlohmann::json& stateDict, const std::string& prefix, DenseLayer& dense)
{
    const auto weights = readMatrix (stateDict, prefix + "weight", 1, lstmUnits);
    for (size_t j = 0; j < lstmUnits; ++j)
        dense.weights[j] = weights[0][j];

    dense.bias = readVector (stateDict, prefix + "bias", 1)[0];
}

// The template bodies live in this source file, so other files can link only against the sizes
// instantiated here, the same 1 to 3 that LstmLayer admits.
template void packInputWeights (LstmLayer<1>&, const FloatMatrix&);
template void packInputWeights (LstmLayer<2>&, const FloatMatrix&);
template void packInputWeights (LstmLayer<3>&, const FloatMatrix&);
template void loadLstmLayer (const nlohmann::json&, const std::string&, LstmLayer<1>&);
template void loadLstmLayer (const nlohmann::json&, const std::string&, LstmLayer<2>&);
template void loadLstmLayer (const nlohmann::json&, const std::string&, LstmLayer<3>&);

// Overwrites weights and biases only; h and c keep their values until reset().
void LstmModel::loadFromJson (const juce::MemoryBlock& text)
{
    const std::string source = text.isEmpty() ? std::string() : std::string (static_cast<const char*> (text.getData()), text.getSize());
    const auto document = nlohmann::json::parse (source, nullptr, true, false);

    // A number beyond the int range has no int value; converting it would be undefined.
    const auto& size = document.at (nlohmann::json::json_pointer ("/model_data/input_size"));
    // Written as a negated comparison so that NaN would be refused too. A float inside the range
    // is truncated by the conversion below: 2.7 loads as 2.
    if (size.is_number_float() && ! (std::abs (size.get<double>()) < 2147483648.0))
        throw NetworkFileError ("\"input_size\" is out of range");
    if (size.is_boolean())
        throw NetworkFileError ("\"input_size\" is not a number");
    inputSize = size.get<int>();

    // Generic because the three networks are distinct types; N is deduced again for each call.
    const auto loadVariant = [&document] (auto& network)
    {
        const auto& stateDict = document.at ("state_dict");
        loadLstmLayer (stateDict, "rec.", network.lstm);
        loadDenseLayer (stateDict, "lin.", network.dense);
    };

    // Any other input size loads nothing and leaves the slot passing audio through.
    switch (inputSize)
    {
        case 1: loadVariant (network1); break;
        case 2: loadVariant (network2); break;
        case 3: loadVariant (network3); break;
        default: break;
    }
}
