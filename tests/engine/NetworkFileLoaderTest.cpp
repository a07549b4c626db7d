/*
 * Checks how LstmModel::loadFromJson maps a network document onto the model's stored arrays. The
 * mapping tests build a TorchNetwork, dump its JSON, sometimes edit it, and pass the text through
 * load() before reading the weights back. Labelled weights show which file position landed in
 * which slot, and the byte check shows that the other variants stayed untouched. The rejection
 * test starts from one valid document, spoils it in one way per case, and expects an exception
 * each time.
 */
#include "TorchNetwork.h"
#include "engine/NetworkFileLoader.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace
{
// The length is passed explicitly, so the block holds no terminating zero and an empty string
// gives an empty block.
juce::MemoryBlock blockOf (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); }

// An exception from loadFromJson passes through to the calling test, which then fails; the
// rejection tests therefore call the loader directly.
std::unique_ptr<LstmModel> load (const nlohmann::json& doc)
{
    auto model = std::make_unique<LstmModel>();
    model->loadFromJson (blockOf (doc.dump()));
    return model;
}

// Inspects the raw bytes of the whole object, so the recurrent state and any padding count as well
// as the weights. A stored -0.0f would fail, because its sign bit is set.
template <int N>
bool allZero (const LstmNetwork<N>& net)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (&net);
    return std::all_of (bytes, bytes + sizeof (net), [] (unsigned char b) { return b == 0; });
}

// A network whose every weight names its own file position, so the mapping can be read off.
TorchNetwork labelledNetwork (int inputSize)
{
    auto n = TorchNetwork::zeros (inputSize);
    for (size_t r = 0; r < 160; ++r)
    {
        // The factor 10 keeps labels distinct for up to ten inputs per row; row 125, input 0 gives
        // 1250.
        for (size_t k = 0; k < n.weightIh[r].size(); ++k)
            n.weightIh[r][k] = float (r * 10 + k);
        // The factor 100 is larger than the 40 columns, so row 41, column 7 gives 4107 and nothing
        // else does. The largest label, 15939, is exact in a float, which is why the tests can
        // compare with EXPECT_EQ.
        for (size_t k = 0; k < 40; ++k)
            n.weightHh[r][k] = float (r * 100 + k);
        n.biasIh[r] = float (r);
        // Scaled differently from biasIh so that a sum shows both parts: row 40 must become 40 +
        // 40000, and a loader that dropped either bias would be caught.
        n.biasHh[r] = 1000.0f * float (r);
    }
    for (size_t j = 0; j < 40; ++j)
        n.linWeight[j] = float (j) + 0.5f;
    n.linBias = -3.0f;
    return n;
}
} // namespace

TEST (NetworkFileLoader, MapsPyTorchGateRowsToStoredGates)
{
    auto model = load (labelledNetwork (1).toJson());
    const auto& layer = model->network1.lstm;

    // File rows: i 0-39, f 40-79, g 80-119, o 120-159. Stored: f, i, o, g.
    struct Case { LstmGate gate; int rowBase; };
    for (const auto& [gate, rowBase] : { Case { forgetGate, 40 }, Case { inputGate, 0 }, Case { outputGate, 120 }, Case { candidateGate, 80 } })
    {
        // Steps of 13 visit units 0, 13, 26 and 39, so the first and last row of each gate's block
        // are both covered.
        for (int j = 0; j < 40; j += 13)
        {
            const int row = rowBase + j;
            EXPECT_EQ (layer.inputWeights[gate][0][j], float (row * 10));
            // The file indexes by row and then source unit k, the model by source unit and then
            // target unit j. For the forget gate with j = 13 and k = 7, the slot [7][13] must hold
            // 53 * 100 + 7 = 5307.
            for (int k = 0; k < 40; k += 7)
                EXPECT_EQ (layer.recurrentWeights[gate][k][j], float (row * 100 + k)) << gate << " " << j << " " << k;
            EXPECT_EQ (layer.bias[gate][j], float (row) + 1000.0f * float (row)) << "the two file biases are summed";
        }
    }
    EXPECT_EQ (model->network1.dense.weights[39], 39.5f);
    EXPECT_EQ (model->network1.dense.bias, -3.0f);
    EXPECT_EQ (model->inputSize, 1);
    EXPECT_TRUE (allZero (model->network2));
    EXPECT_TRUE (allZero (model->network3));
}

TEST (NetworkFileLoader, OnlyForgetRowsNonZeroGiveOnlyForgetWeights)
{
    auto n = TorchNetwork::zeros (1);
    // Rows 40 to 79 are the forget rows in the file. A wrong gate offset would move some 0.25
    // values into another gate, and the full scan below would find them.
    for (size_t r = 40; r < 80; ++r)
        n.weightHh[r].assign (40, 0.25f);
    auto model = load (n.toJson());
    const auto& u = model->network1.lstm.recurrentWeights;
    for (int gate = 0; gate < lstmGates; ++gate)
        for (int k = 0; k < 40; ++k)
            for (int j = 0; j < 40; ++j)
                ASSERT_EQ (u[gate][k][j], gate == forgetGate ? 0.25f : 0.0f);
}

TEST (NetworkFileLoader, InputSizeChoosesTheVariant)
{
    auto two = load (labelledNetwork (2).toJson());
    EXPECT_EQ (two->inputSize, 2);
    // Input gate rows start at 0, so unit 5 is file row 5, and its second input carries the label
    // 51.
    EXPECT_EQ (two->network2.lstm.inputWeights[inputGate][1][5], float (5 * 10 + 1));
    // Output gate rows start at 120, so unit 5 is file row 125.
    EXPECT_EQ (two->network2.lstm.inputWeights[outputGate][0][5], float (125 * 10));
    EXPECT_TRUE (allZero (two->network1));
    EXPECT_TRUE (allZero (two->network3));

    auto three = load (labelledNetwork (3).toJson());
    EXPECT_EQ (three->network3.lstm.inputWeights[forgetGate][2][0], float (40 * 10 + 2));
    EXPECT_TRUE (allZero (three->network1));

    // An unsupported size is not an error: the load succeeds, the size is stored as given, and all
    // three networks stay zero.
    for (const int size : { 0, 4, -1 })
    {
        auto doc = labelledNetwork (1).toJson();
        doc["model_data"]["input_size"] = size;
        auto model = load (doc);
        EXPECT_EQ (model->inputSize, size);
        EXPECT_TRUE (allZero (model->network1) && allZero (model->network2) && allZero (model->network3));
    }
}

TEST (NetworkFileLoader, IgnoresMembersItDoesNotRead)
{
    auto doc = labelledNetwork (1).toJson();
    // These two describe the network but are not needed for loading, so their absence must not
    // raise an error.
    doc["model_data"].erase ("skip");
    doc["model_data"].erase ("hidden_size");
    doc["extra"] = { 1, 2, 3 };
    doc["state_dict"]["rec.other"] = "ignored";
    // Longer arrays than the loader reads are allowed; the extra entries are ignored.
    doc["state_dict"]["lin.bias"] = { -3.0, 99.0 };
    auto model = load (doc);
    EXPECT_EQ (model->network1.dense.bias, -3.0f);
    // Forget unit 0 is file row 40, where the two biases are 40 and 40000.
    EXPECT_EQ (model->network1.lstm.bias[forgetGate][0], 40.0f + 40000.0f);
}

TEST (NetworkFileLoader, RejectsMalformedFilesWithAnException)
{
    const auto valid = labelledNetwork (1).toJson();
    const auto text = valid.dump();

    struct Case { const char* name; std::string text; };
    std::vector<Case> cases {
        { "empty", "" },
        { "not json", "this is not json" },
        { "truncated", text.substr (0, text.size() / 2) },
        { "comment", "// a comment\n" + text },
        { "no model_data", [&] { auto d = valid; d.erase ("model_data"); return d.dump(); }() },
        { "input_size not a number", [&] { auto d = valid; d["model_data"]["input_size"] = "one"; return d.dump(); }() },
        { "no state_dict", [&] { auto d = valid; d.erase ("state_dict"); return d.dump(); }() },
    };
    // Each array is tried twice, once absent and once as a string, which adds twelve cases.
    for (const auto* key : { "rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0", "rec.bias_hh_l0", "lin.weight", "lin.bias" })
    {
        auto missing = valid;
        missing["state_dict"].erase (key);
        cases.push_back ({ key, missing.dump() });

        auto mistyped = valid;
        mistyped["state_dict"][key] = "text";
        cases.push_back ({ key, mistyped.dump() });
    }

    // Applies one edit to the state_dict of a fresh copy of the valid document, so the cases
    // cannot influence each other.
    const auto shape = [&] (auto change)
    {
        auto d = valid;
        change (d["state_dict"]);
        return d.dump();
    };
    cases.push_back ({ "159 input rows", shape ([] (auto& s) { s["rec.weight_ih_l0"].erase (159); }) });
    cases.push_back ({ "empty input rows", shape ([] (auto& s) { s["rec.weight_ih_l0"] = nlohmann::json::array(); }) });
    // All rows are emptied alike, so the matrix is not ragged and the loader has to notice the
    // missing numbers themselves.
    cases.push_back ({ "input row without numbers", shape ([] (auto& s) { for (auto& r : s["rec.weight_ih_l0"]) r = nlohmann::json::array(); }) });
    cases.push_back ({ "ragged input rows", shape ([] (auto& s) { s["rec.weight_ih_l0"][7].push_back (1.0); }) });
    // Every row loses its last number, leaving a regular matrix of width 39; only a check against
    // the 40 units can reject it.
    cases.push_back ({ "short recurrent row", shape ([] (auto& s) { for (auto& r : s["rec.weight_hh_l0"]) r.erase (39); }) });
    cases.push_back ({ "ragged recurrent rows", shape ([] (auto& s) { s["rec.weight_hh_l0"][100].erase (3); }) });
    cases.push_back ({ "short input bias", shape ([] (auto& s) { s["rec.bias_ih_l0"].erase (0); }) });
    // Extra entries alone are tolerated, but 160 input biases against 161 recurrent ones do not
    // pair up for the sum.
    cases.push_back ({ "biases of different length", shape ([] (auto& s) { s["rec.bias_hh_l0"].push_back (0.0); }) });
    cases.push_back ({ "short dense row", shape ([] (auto& s) { s["lin.weight"][0].erase (0); }) });
    cases.push_back ({ "no dense row", shape ([] (auto& s) { s["lin.weight"] = nlohmann::json::array(); }) });
    cases.push_back ({ "no dense bias", shape ([] (auto& s) { s["lin.bias"] = nlohmann::json::array(); }) });
    cases.push_back ({ "number instead of row", shape ([] (auto& s) { s["rec.weight_hh_l0"][0] = 1.0; }) });
    // The JSON library converts a boolean to a float as 1 or 0 without complaint, so the loader
    // must refuse it itself.
    cases.push_back ({ "true among the weights", shape ([] (auto& s) { s["rec.weight_hh_l0"][3][5] = true; }) });
    cases.push_back ({ "false as a bias", shape ([] (auto& s) { s["lin.bias"][0] = false; }) });
    cases.push_back ({ "input_size true", [&] { auto d = valid; d["model_data"]["input_size"] = true; return d.dump(); }() });
    // A valid JSON number, but one that no int can hold; converting it directly would be undefined
    // behaviour.
    cases.push_back ({ "input_size beyond int", [&] { auto d = valid; d["model_data"]["input_size"] = 1.0e300; return d.dump(); }() });

    for (const auto& c : cases)
    {
        // A new model per case, so nothing stored before one failure can affect the next. Any
        // exception derived from std::exception counts, whether from the JSON parser or from the
        // loader.
        LstmModel model;
        EXPECT_THROW (model.loadFromJson (blockOf (c.text)), std::exception) << c.name;
    }
}

TEST (NetworkFileLoader, TwoInputFileNeedsTwoNumbersPerInputRow)
{
    auto doc = labelledNetwork (1).toJson();
    doc["model_data"]["input_size"] = 2;
    LstmModel model;
    // The rows still hold one number each while the header now claims two. Unlike the table above,
    // this demands the loader's own exception type. A failed load can leave the model changed, as
    // the next check shows.
    EXPECT_THROW (model.loadFromJson (blockOf (doc.dump())), NetworkFileError);
    EXPECT_EQ (model.inputSize, 2) << "the input size is stored before the arrays are read";
}

TEST (NetworkFileLoader, TransposeMatrix)
{
    // An empty matrix has no first row to take a width from, so it is tested separately.
    EXPECT_TRUE (transposeMatrix ({}).empty());
    const FloatMatrix m { { 1, 2, 3 }, { 4, 5, 6 } };
    EXPECT_EQ (transposeMatrix (m), (FloatMatrix { { 1, 4 }, { 2, 5 }, { 3, 6 } }));
}
