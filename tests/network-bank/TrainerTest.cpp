#include "NetworkBankTestSupport.h"
#include "engine/Activations.h"
#include "engine/LstmModel.h"
#include "tools/network-bank/NetworkFile.h"
#include "tools/network-bank/ReferenceCompressor.h"
#include "tools/network-bank/Signals.h"
#include "tools/network-bank/Trainer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

using namespace networkbank;

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }


// Small sequences of program and tones at levels around the threshold, with the
// reference's output as targets.
struct TinyCase
{
    std::vector<std::vector<float>> inputs, targets, hints;
};

TinyCase tinyCase (const NetworkSpec& spec, int items, int length)
{
    TinyCase c;
    for (int i = 0; i < items; ++i)
    {
        auto x = makeProgram (spec.sampleRate(), length, std::uint64_t (100 + i));
        const float drive = static_cast<float> (std::pow (10.0, (-60.0 + 4.0 * i) / 20.0));
        for (auto& v : x)
            v *= drive;
        std::vector<float> y (x.size()), hint (x.size());
        ReferenceCompressor reference (spec.reference());
        for (size_t n = 0; n < x.size(); ++n)
        {
            y[n] = static_cast<float> (reference.processSample (x[n]));
            hint[n] = static_cast<float> (reference.gainReductionDb() / hintScaleDb);
        }
        c.inputs.push_back (x);
        c.targets.push_back (y);
        c.hints.push_back (hint);
    }
    return c;
}

// The engine's output for two seconds of silence at 48 kHz after a reset, running the
// parameters as a network file.
std::vector<float> silenceAfterReset (const std::vector<float>& params)
{
    const auto text = networkFileText (toNetworkWeights (params));
    auto model = std::make_unique<LstmModel>();
    model->loadFromJson (juce::MemoryBlock (text.data(), text.size()));
    model->reset();
    std::vector<float> silence (96000, 0.0f), out (silence.size());
    model->process (silence.data(), out.data(), static_cast<int> (silence.size()));
    return out;
}

TrainingOptions tinyOptions()
{
    TrainingOptions o;
    o.batch = 16;
    o.validationSequences = 16;
    o.window = 48;
    o.warmup = 8;
    o.sequenceSeconds = 0.25;
    o.epochs = 3;
    return o;
}
} // namespace

TEST (Trainer, ActivationsAreTheEnginesBitForBit)
{
    std::vector<float> z;
    for (float v = -20.0f; v <= 20.0f; v += 0.0137f)
        z.push_back (v);
    for (const float v : { 0.0f, -0.0f, 1e-30f, 2999.0f, -2999.0f, 5000.0f, -5000.0f, 1e30f, -1e30f })
        z.push_back (v);
    while (z.size() % maxChunkLanes != 0)
        z.push_back (0.5f);

    const auto kernels = availableKernels();
    for (int k = 0; k < kernels.count; ++k)
    {
        const Kernel& kernel = kernels.kernels[k];
        for (size_t i = 0; i < z.size(); i += size_t (kernel.lanes))
        {
            float s[maxChunkLanes], t[maxChunkLanes];
            kernel.activations (&z[i], s, t);
            for (size_t lane = 0; lane < size_t (kernel.lanes); ++lane)
            {
                ASSERT_TRUE (sameBits (s[lane], activations::sigmoid (z[i + lane]))) << kernel.name << " sigmoid at " << z[i + lane];
                ASSERT_TRUE (sameBits (t[lane], activations::tanh (z[i + lane]))) << kernel.name << " tanh at " << z[i + lane];
            }
        }
    }
}

TEST (Trainer, GradientMatchesPyTorchAutograd)
{
    // The truncated objective and its gradient against autograd in double precision, over
    // five windows (the last one short) with the state carried between them and a warm-up
    // in the first: each window on its own, then with a reach of three windows, which
    // wraps the step ring and carries the emphasis's gradient into the window before; and
    // with the detector hint on a readout of the cells.
    struct Case { int reachWindows, length; float hintWeight; };
    for (const Case& test : { Case { 1, 200, 0.0f }, Case { 3, 200, 0.0f }, Case { 3, 200, 2.0f } })
    {
        SCOPED_TRACE ("reach " + std::to_string (test.reachWindows) + ", hint " + std::to_string (test.hintWeight));
        const auto& spec = *findNetwork ("R4A2_48N");
        auto options = tinyOptions();
        options.reachWindows = test.reachWindows;
        options.hintWeight = test.hintWeight;
        WorkerPool pool (2);
        Trainer trainer (spec, options, pool);
        auto params = initialParameters (spec);
        Random random (5);
        for (auto& p : params)
            p += static_cast<float> (random.uniform (-0.1, 0.1));
        trainer.setParameters (params);

        const auto c = tinyCase (spec, 16, test.length);
        std::vector<float> gradient;
        const double loss = trainer.lossAndGradient (c.inputs, c.targets, gradient, test.hintWeight > 0.0f ? &c.hints : nullptr);

        const LossSettings constants;
        const nlohmann::json json = { { "params", params }, { "inputs", c.inputs }, { "targets", c.targets },
                                      { "hints", c.hints }, { "hint_weight", test.hintWeight },
                                      { "window", options.window }, { "warmup", options.warmup },
                                      { "reach", options.reachWindows },
                                      { "emphasis", constants.emphasis }, { "epsilon", constants.epsilon },
                                      { "esr_weight", constants.esrWeight }, { "dc_weight", constants.dcWeight } };
        const auto folder = networkbank_testing::scratchFolder ("gradient");
        const auto caseFile = folder.getChildFile ("case.json"), resultFile = folder.getChildFile ("result.json");
        ASSERT_TRUE (caseFile.replaceWithText (json.dump()));
        juce::String log;
        ASSERT_EQ (networkbank_testing::runPythonScript ("gradient_check.py", { caseFile.getFullPathName(), resultFile.getFullPathName() }, log), 0)
            << log;

        const auto result = nlohmann::json::parse (resultFile.loadFileAsString().toStdString());
        const auto expected = result.at ("gradient").get<std::vector<double>>();
        ASSERT_EQ (expected.size(), gradient.size());
        EXPECT_NEAR (loss, result.at ("loss").get<double>(), 1e-4 * result.at ("loss").get<double>());

        // Per parameter group, the largest difference against the group's largest gradient.
        struct Group { const char* name; int from, to; };
        const Group groups[] = { { "input weights", parameter::inputWeights, parameter::recurrentWeights },
                                 { "recurrent weights", parameter::recurrentWeights, parameter::bias },
                                 { "biases", parameter::bias, parameter::denseWeights },
                                 { "dense weights", parameter::denseWeights, parameter::denseBias },
                                 { "dense bias", parameter::denseBias, parameter::networkCount },
                                 { "hint readout", parameter::hintReadout, parameter::count } };
        for (const auto& g : groups)
        {
            if (g.from == parameter::hintReadout && test.hintWeight == 0.0f)
            {
                for (int i = g.from; i < g.to; ++i)
                    EXPECT_EQ (gradient[size_t (i)], 0.0f) << "without the hint, its readout learns nothing";
                continue;
            }
            double largest = 0.0, worst = 0.0;
            for (int i = g.from; i < g.to; ++i)
            {
                largest = std::max (largest, std::abs (expected[size_t (i)]));
                worst = std::max (worst, std::abs (expected[size_t (i)] - gradient[size_t (i)]));
            }
            EXPECT_GT (largest, 0.0) << g.name;
            EXPECT_LT (worst, 2e-3 * largest) << g.name;
        }
    }
}

TEST (Trainer, EveryKernelBuildGivesTheSameNumbers)
{
    // The eight-lane builds run the same operations in the same order: identical. The
    // sixteen-lane build sums its lanes in another grouping: equal to rounding.
    const auto& spec = *findNetwork ("R2A4_44N");
    const auto c = tinyCase (spec, 16, 200);
    const auto kernels = availableKernels();
    std::vector<float> gradients[3];
    double losses[3];
    for (int k = 0; k < kernels.count; ++k)
    {
        auto options = tinyOptions();
        options.kernel = kernels.kernels[k].name;
        WorkerPool pool (1);
        Trainer trainer (spec, options, pool);
        losses[k] = trainer.lossAndGradient (c.inputs, c.targets, gradients[k]);
    }

    const int last = kernels.count - 1; // the baseline build
    for (int k = 0; k < last; ++k)
    {
        if (kernels.kernels[k].lanes == kernels.kernels[last].lanes)
        {
            EXPECT_EQ (losses[k], losses[last]) << kernels.kernels[k].name;
            EXPECT_EQ (gradients[k], gradients[last]) << kernels.kernels[k].name;
            continue;
        }
        EXPECT_NEAR (losses[k], losses[last], 1e-5 * losses[last]) << kernels.kernels[k].name;
        double largest = 0.0, worst = 0.0;
        for (size_t i = 0; i < gradients[last].size(); ++i)
        {
            largest = std::max (largest, double (std::abs (gradients[last][i])));
            worst = std::max (worst, double (std::abs (gradients[k][i] - gradients[last][i])));
        }
        EXPECT_LT (worst, 1e-4 * largest) << kernels.kernels[k].name;
    }
}

TEST (Trainer, LearnsAndResumesExactlyWhateverTheThreadCount)
{
    const auto& spec = *findNetwork ("R3A1_44N");
    const auto folder = networkbank_testing::scratchFolder ("resume");
    const auto checkpoint = folder.getChildFile ("checkpoint.bin").getFullPathName().toStdString();
    const auto c = tinyCase (spec, 16, 2000);

    // Three epochs in one go, on three threads.
    std::vector<float> straight;
    double before = 0.0, after = 0.0;
    {
        WorkerPool pool (3);
        Trainer trainer (spec, tinyOptions(), pool);
        std::vector<float> unused;
        before = trainer.lossAndGradient (c.inputs, c.targets, unused);
        while (! trainer.finished())
            trainer.runEpoch();
        straight = trainer.parameters();
        trainer.setParameters (trainer.bestParameters());
        after = trainer.lossAndGradient (c.inputs, c.targets, unused);
    }
    EXPECT_LT (after, 0.8 * before) << "three short epochs must already lower the loss";

    // Two epochs, a checkpoint, a new trainer on one thread, the last epoch.
    {
        WorkerPool pool (1);
        Trainer trainer (spec, tinyOptions(), pool);
        trainer.runEpoch();
        trainer.runEpoch();
        trainer.saveCheckpoint (checkpoint);
    }
    WorkerPool pool (1);
    Trainer resumed (spec, tinyOptions(), pool);
    ASSERT_TRUE (resumed.loadCheckpoint (checkpoint));
    EXPECT_EQ (resumed.epoch(), 2);
    EXPECT_FALSE (resumed.finished());
    resumed.runEpoch();
    EXPECT_TRUE (resumed.finished());
    EXPECT_EQ (resumed.parameters(), straight);

    // A finished run of two epochs goes on, under options that allow three, to the same
    // network as the three-epoch run: a stage given more epochs continues from its checkpoint.
    auto shorter = tinyOptions();
    shorter.epochs = 2;
    {
        Trainer trainer (spec, shorter, pool);
        while (! trainer.finished())
            trainer.runEpoch();
        trainer.saveCheckpoint (checkpoint);
    }
    Trainer longer (spec, tinyOptions(), pool);
    ASSERT_TRUE (longer.loadCheckpoint (checkpoint));
    EXPECT_FALSE (longer.finished());
    longer.runEpoch();
    EXPECT_TRUE (longer.finished());
    EXPECT_EQ (longer.parameters(), straight);
}

TEST (Trainer, RestingCellsKeepAClearedStateCleared)
{
    auto spec = *findNetwork ("R2A4_96N");
    spec.restingCells = true;
    constexpr size_t cellBias = size_t (parameter::cellInputBias);

    // A parent's cell biases are dropped, and no update gives them back.
    auto start = initialParameters (spec);
    for (size_t j = 0; j < size_t (hiddenUnits); ++j)
        start[cellBias + j] = 0.3f;
    WorkerPool pool (2);
    Trainer trainer (spec, tinyOptions(), pool);
    trainer.setParameters (start);
    while (! trainer.finished())
        trainer.runEpoch();
    const auto& trained = trainer.bestParameters();
    EXPECT_NE (trained, start);
    for (size_t j = 0; j < size_t (hiddenUnits); ++j)
        ASSERT_EQ (trained[cellBias + j], 0.0f) << j;

    // So silence leaves the engine's cleared state where it is, however long it lasts:
    // the output is the dense bias from the first sample on.
    const auto out = silenceAfterReset (trained);
    for (size_t n = 0; n < out.size(); n += 997)
        ASSERT_EQ (out[n], trained[parameter::denseBias]) << n;

    // Without them, the same parameters drift after a reset.
    const auto drift = silenceAfterReset (start);
    EXPECT_NE (drift.front(), drift.back());
}
