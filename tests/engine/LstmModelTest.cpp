/*
 * Checks LstmModel's two processing paths against independent calculations with the same random
 * weights. A TorchNetwork is written out as text, loaded into the model, and also given to
 * TorchReference, whose double-precision steps set the error bounds. Where results must match bit
 * for bit, a second model is loaded from the same network and run another way: in place, or
 * stepped by hand through network2. Network state carries over from call to call, so both sides of
 * a comparison must see the same samples in the same order.
 */
#include "TorchNetwork.h"
#include "engine/LstmModel.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// Goes through the JSON loader rather than setting weights directly, so each test that uses it
// also depends on toText and loadFromJson agreeing on the format.
std::unique_ptr<LstmModel> loadedModel (const TorchNetwork& network)
{
    auto model = std::make_unique<LstmModel>();
    const auto text = network.toText();
    model->loadFromJson (juce::MemoryBlock (text.data(), text.size()));
    return model;
}

// Program-like test input: two tones and noise, with level changes.
std::vector<float> testSignal (int length, unsigned seed)
{
    // A fixed seed makes the signal repeatable, so tests can rebuild the same input.
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    std::vector<float> x (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
    {
        // The level changes every 500 samples: 0 to 499 are loud at 0.6, 500 to 999 quiet at 0.05.
        // The noise is added after the level, so it keeps its strength in the quiet parts.
        const float level = (n / 500) % 2 == 0 ? 0.6f : 0.05f;
        x[static_cast<size_t> (n)] = level * (std::sin (0.031f * float (n)) + 0.5f * std::sin (0.27f * float (n))) + noise (rng);
    }
    return x;
}

// Steps network2 by hand with the given conditioning values: what processWithParameter must do.
std::vector<float> stepWithValues (LstmModel& model, const std::vector<float>& in, const std::vector<float>& values)
{
    std::vector<float> out (in.size());
    // Must be a reference: the state advances in the model itself, so the next call carries on
    // where this one stopped.
    auto& net = model.network2;
    for (size_t n = 0; n < in.size(); ++n)
    {
        // The step takes four floats: the sample, the conditioning value and two zeros as filling.
        const float input[4] = { in[n], values[n], 0.0f, 0.0f };
        net.lstm.forward (input);
        // The network's output is added to the dry sample, and h must already hold this sample's
        // step when the dense layer reads it.
        out[n] = net.dense.apply (net.lstm.h) + in[n];
    }
    return out;
}
} // namespace

TEST (LstmModel, VectorStepFollowsTheExactDoubleReference)
{
    // The approximations differ from the exact functions by at most 2e-5 per evaluation.
    // Through o * tanh(c) that moves each h[j] by a few 1e-5, and the dense sum of 40
    // weights of at most 0.158 turns that into at most about 40 * 0.158 * 5e-5 = 3e-4 at
    // the output. These random networks are contractive, so the error does not build up
    // over time; 3e-4 is the bound.
    for (const unsigned seed : { 1u, 2u, 3u })
    {
        const auto network = TorchNetwork::random (1, seed);
        auto model = loadedModel (network);
        TorchReference reference (network);

        const auto in = testSignal (4000, seed);
        std::vector<float> out (in.size());
        // The 4000 samples go through in one block, covering eight level sections, so state has
        // time to drift if it is going to.
        model->process (in.data(), out.data(), static_cast<int> (in.size()));

        double worst = 0.0;
        for (size_t n = 0; n < in.size(); ++n)
            worst = std::max (worst, std::abs (out[n] - reference.step ({ double (in[n]) })));
        EXPECT_LE (worst, 3e-4) << "seed " << seed;
        EXPECT_GT (worst, 0.0) << "the network must actually do something";
    }
}

TEST (LstmModel, TwoInputStepFollowsTheExactDoubleReference)
{
    const auto network = TorchNetwork::random (2, 7);
    auto model = loadedModel (network);
    TorchReference reference (network);

    const auto in = testSignal (2000, 7);
    std::vector<float> out (in.size());
    // Two blocks with the same value cover both cases: the first ramps up from 0 and the second
    // holds 0.3.
    model->processWithParameter (in.data(), 0.3f, out.data(), 1000);
    model->processWithParameter (in.data() + 1000, 0.3f, out.data() + 1000, 1000);

    double worst = 0.0;
    for (size_t n = 0; n < in.size(); ++n)
    {
        // Sample n gets the value at the end of its step: 0.0003 for the first, 0.15 for n = 499
        // and exactly 0.3 for n = 999, so the second block joins without a jump.
        const double v = n < 1000 ? 0.3 * double (n + 1) / 1000.0 : 0.3;
        worst = std::max (worst, std::abs (out[n] - reference.step ({ double (in[n]), v })));
    }
    EXPECT_LE (worst, 3e-4);
}

TEST (LstmModel, EmptySlotPassesAudioThroughUnchanged)
{
    LstmModel model;
    const auto in = testSignal (777, 3);
    std::vector<float> out (in.size());

    // The output starts as zeros, so equality shows that the samples were really copied and not
    // just left alone.
    model.process (in.data(), out.data(), static_cast<int> (in.size()));
    EXPECT_EQ (out, in);

    model.processWithParameter (in.data(), 0.25f, out.data(), static_cast<int> (in.size()));
    EXPECT_EQ (out, in);

    for (int j = 0; j < lstmUnits; ++j)
        ASSERT_EQ (model.network1.lstm.c[j], 0.0f);
}

TEST (LstmModel, InPlaceEqualsSeparateBuffers)
{
    const auto network = TorchNetwork::random (1, 11);
    auto separate = loadedModel (network);
    auto inPlace = loadedModel (network);

    auto buffer = testSignal (1500, 11);
    std::vector<float> out (buffer.size());
    // The separate run has to come first, because the in-place run overwrites the shared input.
    separate->process (buffer.data(), out.data(), static_cast<int> (buffer.size()));
    inPlace->process (buffer.data(), buffer.data(), static_cast<int> (buffer.size()));
    EXPECT_EQ (buffer, out);

    const auto network2 = TorchNetwork::random (2, 12);
    auto separate2 = loadedModel (network2);
    auto inPlace2 = loadedModel (network2);
    // The buffer holds the last output by now, so it is filled with fresh input again.
    buffer = testSignal (1500, 12);
    separate2->processWithParameter (buffer.data(), 0.4f, out.data(), static_cast<int> (buffer.size()));
    inPlace2->processWithParameter (buffer.data(), 0.4f, buffer.data(), static_cast<int> (buffer.size()));
    EXPECT_EQ (buffer, out);
}

TEST (LstmModel, ProcessWithParameterRampsOnlyWhenTheValueChanges)
{
    const auto network = TorchNetwork::random (2, 21);
    auto model = loadedModel (network);
    // Gets every block that yields output, in the same order, so its state stays level with the
    // model under test.
    auto manual = loadedModel (network);
    const auto in = testSignal (64, 21);
    std::vector<float> out (in.size());
    const int n = static_cast<int> (in.size());

    const auto ramp = [n] (float from, float to)
    {
        std::vector<float> v (static_cast<size_t> (n));
        // From 0 to 0.5 over 64 samples the step is 1/128, so the values run from 0.0078125 to
        // 0.5. The comparisons are exact, so the order of these float operations matters.
        const float step = (to - from) / float (n);
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t> (i)] = from + float (i + 1) * step;
        return v;
    };
    const auto constant = [n] (float value) { return std::vector<float> (static_cast<size_t> (n), value); };

    // The first block after construction ramps from 0; it ends exactly on the new value.
    model->processWithParameter (in.data(), 0.5f, out.data(), n);
    EXPECT_EQ (out, stepWithValues (*manual, in, ramp (0.0f, 0.5f)));
    EXPECT_EQ (ramp (0.0f, 0.5f).back(), 0.5f);

    // The same value again: no ramp.
    model->processWithParameter (in.data(), 0.5f, out.data(), n);
    EXPECT_FALSE (model->ramping);
    EXPECT_EQ (out, stepWithValues (*manual, in, constant (0.5f)));

    // An empty block with a new value: nothing comes out, and the next block at that value does not ramp.
    model->processWithParameter (in.data(), 0.2f, out.data(), 0);
    // Even with no samples to process, the new value has to be stored.
    EXPECT_EQ (model->lastParameter, 0.2f);
    model->processWithParameter (in.data(), 0.2f, out.data(), n);
    EXPECT_EQ (out, stepWithValues (*manual, in, constant (0.2f)));

    // reset clears the state but keeps lastParameter, so a changed value still ramps from it.
    model->reset();
    // The hand-stepped model must be cleared too, or the next comparison would start from
    // different states.
    manual->reset();
    for (int j = 0; j < lstmUnits; ++j)
        ASSERT_EQ (model->network2.lstm.h[j], 0.0f);
    EXPECT_EQ (model->lastParameter, 0.2f);
    model->processWithParameter (in.data(), 0.7f, out.data(), n);
    // The ramp starts from the kept 0.2, not from 0, so its first value is about 0.2078.
    EXPECT_EQ (out, stepWithValues (*manual, in, ramp (0.2f, 0.7f)));
}

TEST (LstmModel, NaNParameterCountsAsAChange)
{
    LstmModel model;
    model.lastParameter = std::numeric_limits<float>::quiet_NaN();
    float sample = 0.1f;
    // NaN is unequal even to itself, so NaN after NaN still counts as a change. The model is empty
    // here, so the ramping flag must be updated without a loaded network as well.
    model.processWithParameter (&sample, std::numeric_limits<float>::quiet_NaN(), &sample, 1);
    EXPECT_TRUE (model.ramping);

    model.processWithParameter (&sample, 0.3f, &sample, 1);
    EXPECT_TRUE (model.ramping);
    // The ramp from NaN must have stored 0.3, otherwise this repeat would ramp again.
    model.processWithParameter (&sample, 0.3f, &sample, 1);
    EXPECT_FALSE (model.ramping);
}

TEST (LstmModel, ResetClearsOnlyTheVariantInUse)
{
    auto model = loadedModel (TorchNetwork::random (1, 31));
    const auto in = testSignal (100, 31);
    std::vector<float> first (in.size()), again (in.size());
    model->process (in.data(), first.data(), 100);
    model->reset();
    model->process (in.data(), again.data(), 100);
    EXPECT_EQ (first, again) << "after a reset the network starts from zero state again";

    auto model2 = loadedModel (TorchNetwork::random (2, 32));
    model2->processWithParameter (in.data(), 0.1f, first.data(), 100);
    model2->reset();
    // The state is read directly because a second run would not repeat the first: lastParameter
    // survives the reset, so the first run ramps from 0 to 0.1 and another would hold 0.1.
    for (int j = 0; j < lstmUnits; ++j)
        ASSERT_EQ (model2->network2.lstm.c[j], 0.0f);
}

TEST (LstmModel, SlotIsAPlainRecordWithAlignedArrays)
{
    // Trivial destruction means that a slot owns nothing that would need releasing.
    static_assert (std::is_trivially_destructible_v<LstmModel>);
    static_assert (std::is_standard_layout_v<LstmLayer<1>>);
    LstmModel model;
    EXPECT_EQ (model.inputSize, 1);
    // 16 bytes hold four floats, so the weight arrays start on a four-float vector boundary.
    EXPECT_EQ (reinterpret_cast<uintptr_t> (model.network1.lstm.recurrentWeights) % 16, 0u);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (model.network2.dense.weights) % 16, 0u);
}
