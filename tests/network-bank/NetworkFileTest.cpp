/*
 * Checks the text form of a network from three sides: byte for byte against Python's own JSON
 * output, bit for bit through a write and a read, and by running the file in the engine beside the
 * trainer's forward pass. The first two share one set of deliberately difficult weights, which
 * reaches Python as integer bit patterns so that no decimal conversion comes before the one being
 * tested. The last starts from the trainer's parameters and takes the same text through both the
 * parser and the engine's loader.
 */
#include "NetworkBankTestSupport.h"
#include "engine/LstmModel.h"
#include "tools/network-bank/NetworkCatalogue.h"
#include "tools/network-bank/NetworkFile.h"
#include "tools/network-bank/Signals.h"
#include "tools/network-bank/Trainer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace networkbank;

namespace
{
float fromBits (std::uint32_t bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

std::uint32_t bitsOf (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}

// Weights that exercise every way Python writes a float: both notations and the switch
// between them, negative zero, subnormals, the largest and smallest magnitudes.
NetworkWeights awkwardWeights()
{
    // pick hands these out first and in this order, so they take the first 20 places filled below
    // and random patterns take the rest. The fixed seed gives both tests that call this the same
    // weights on every run.
    const float special[] = { 0.0f, -0.0f, 1.0f, -2.5f, 0.1f, 1e-4f, 9.999999e-5f, 1e-5f, -3.0517578e-05f,
                              1e15f, 1e16f, 123456789.0f, 16777216.0f, 0.000123456f, 1.17549435e-38f,
                              1.4e-45f, 3.4028235e38f, -2.8e-45f, 0.5f, 100.0f };
    NetworkWeights w;
    Random random (7);
    size_t next = 0;
    auto pick = [&] ()
    {
        if (next < std::size (special))
            return special[next++];
        // Random bit patterns of finite floats over the whole range.
        for (;;)
        {
            // Patterns whose exponent bits are all ones are NaN or infinity, which pythonFloatText
            // refuses; about 1 in 256 is drawn again.
            const float f = fromBits (static_cast<std::uint32_t> (random.next()));
            if (std::isfinite (f))
                return f;
        }
    };
    for (auto& v : w.inputWeights) v = pick();
    for (auto& row : w.recurrentWeights)
        for (auto& v : row) v = pick();
    for (auto& v : w.inputBias) v = pick();
    for (auto& v : w.recurrentBias) v = pick();
    for (auto& v : w.denseWeights) v = pick();
    w.denseBias = pick();
    return w;
}

// Lays the weights out under the state dictionary's names with every float as its 32-bit integer,
// which JSON carries exactly, including the sign of -0.0.
nlohmann::json bitsJson (const NetworkWeights& w)
{
    // The input weights form a matrix with a single column, so each value becomes a row of its
    // own: a, b turns into [[a], [b]].
    auto column = [] (const auto& values)
    {
        nlohmann::json rows = nlohmann::json::array();
        for (const float v : values)
            rows.push_back (nlohmann::json::array ({ bitsOf (v) }));
        return rows;
    };
    auto list = [] (const auto& values)
    {
        nlohmann::json items = nlohmann::json::array();
        for (const float v : values)
            items.push_back (bitsOf (v));
        return items;
    };
    nlohmann::json hh = nlohmann::json::array();
    for (const auto& row : w.recurrentWeights)
        hh.push_back (list (row));
    return { { "rec.weight_ih_l0", column (w.inputWeights) }, { "rec.weight_hh_l0", hh },
             { "rec.bias_ih_l0", list (w.inputBias) }, { "rec.bias_hh_l0", list (w.recurrentBias) },
             { "lin.weight", nlohmann::json::array ({ list (w.denseWeights) }) },
             { "lin.bias", nlohmann::json::array ({ bitsOf (w.denseBias) }) } };
}
} // namespace

TEST (NetworkFile, FloatsAreWrittenAsPythonWritesThem)
{
    struct Case { float value; const char* text; };
    // The expected digits are those of the float widened to double, so 0.1f shows its rounding
    // error. They also decide the notation: 1e-4f lies just below 0.0001 and gets an exponent,
    // while 0.0001220703125 does not; at the top, 1e15f stays plain and 1e16f switches.
    const Case cases[] = {
        { 0.0f, "0.0" }, { -0.0f, "-0.0" }, { 1.0f, "1.0" }, { -2.5f, "-2.5" }, { 100.0f, "100.0" },
        { 0.1f, "0.10000000149011612" }, { 1e-4f, "9.999999747378752e-05" }, { 0.0001220703125f, "0.0001220703125" },
        { 1e-5f, "9.999999747378752e-06" }, { 3.0517578125e-05f, "3.0517578125e-05" },
        { 1e15f, "999999986991104.0" }, { 1e16f, "1.0000000272564224e+16" }, { 16777216.0f, "16777216.0" },
        { 4.0e16f, "4.00000010902569e+16" }, { 1.4e-45f, "1.401298464324817e-45" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pythonFloatText (c.value), c.text);

    EXPECT_THROW (pythonFloatText (std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW (pythonFloatText (std::numeric_limits<float>::infinity()), std::invalid_argument);
}

TEST (NetworkFile, TextEqualsPythonJsonDumpsOfTheSameValues)
{
    const auto weights = awkwardWeights();
    // The folder starts empty, so the python.json read below can only come from this run of the
    // script.
    const auto folder = networkbank_testing::scratchFolder ("json-dumps");
    const auto bitsFile = folder.getChildFile ("bits.json"), pythonFile = folder.getChildFile ("python.json");
    ASSERT_TRUE (bitsFile.replaceWithText (bitsJson (weights).dump()));

    juce::String log;
    ASSERT_EQ (networkbank_testing::runPythonScript ("json_dumps.py", { bitsFile.getFullPathName(), pythonFile.getFullPathName() }, log), 0)
        << log;
    const auto expected = pythonFile.loadFileAsString().toStdString();
    const auto written = networkFileText (weights);
    // Has to stop the test on a mismatch: std::mismatch below walks expected for the length of
    // written and would run past the end of a shorter text.
    ASSERT_EQ (written.size(), expected.size());
    EXPECT_TRUE (written == expected) << "first difference at byte "
                                      << std::mismatch (written.begin(), written.end(), expected.begin()).first - written.begin();
}

TEST (NetworkFile, ReadsBackEveryBit)
{
    const auto weights = awkwardWeights();
    const auto back = parseNetworkFile (networkFileText (weights));
    // Compares bytes because == would accept 0.0 in place of -0.0.
    EXPECT_EQ (std::memcmp (&back, &weights, sizeof (weights)), 0);

    EXPECT_THROW (parseNetworkFile ("{}"), std::exception);
    EXPECT_THROW (parseNetworkFile ("not json"), std::exception);
    auto doc = nlohmann::json::parse (networkFileText (weights));
    // Leaves valid JSON with every key present but one dense weight too few, so only a check of
    // the array's length can reject it.
    doc["state_dict"]["lin.weight"][0].erase (0);
    EXPECT_THROW (parseNetworkFile (doc.dump()), std::exception);
}

TEST (NetworkFile, EngineRunsWhatTheTrainerComputes)
{
    // A trainer-initialised network, written to a file and run by the engine, gives the
    // trainer's own forward pass (its sums run in another order, so not to the last bit).
    const auto& spec = *findNetwork ("R3A3_44N");
    auto params = initialParameters (spec);
    Random random (11);
    // Moves the parameters off their initial values by up to 0.05 each, and only those below
    // networkCount, the part that belongs to the network itself.
    for (int i = 0; i < parameter::networkCount; ++i)
        params[size_t (i)] += static_cast<float> (random.uniform (-0.05, 0.05));
    const auto text = networkFileText (toNetworkWeights (params));
    // Exact equality can hold because halving a float of ordinary size changes only its exponent:
    // 0.3f splits into two equal halves whose sum is 0.3f again, without rounding.
    EXPECT_EQ (fromNetworkWeights (parseNetworkFile (text)), params) << "the two halves of each bias add back exactly";

    auto model = std::make_unique<LstmModel>();
    model->loadFromJson (juce::MemoryBlock (text.data(), text.size()));
    const auto input = makeProgram (44100.0, 8000, 3);
    std::vector<float> scaled (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        scaled[n] = 0.3f * input[n];

    std::vector<float> engine (scaled.size());
    model->process (scaled.data(), engine.data(), static_cast<int> (scaled.size()));
    const auto kernels = availableKernels();
    for (int k = 0; k < kernels.count; ++k)
    {
        const auto trainer = trainerForward (params, scaled, kernels.kernels[k]);
        // worst is the largest gap between engine and trainer, change the largest between output
        // and input. The second guards the first: two networks that merely passed the signal
        // through would agree too, so the change must exceed 100 times the tolerance.
        double worst = 0.0, change = 0.0;
        for (size_t n = 0; n < scaled.size(); ++n)
        {
            worst = std::max (worst, double (std::abs (engine[n] - trainer[n])));
            change = std::max (change, double (std::abs (engine[n] - scaled[n])));
        }
        EXPECT_LT (worst, 1e-4) << kernels.kernels[k].name;
        EXPECT_GT (change, 0.01) << "the network must change the signal";
    }
}
