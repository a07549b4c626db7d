// The engine's step is scheduled for speed (gates interleaved, sums blocked in
// registers), but every float it produces must be the one the plain step gives. The
// plain step is written out here, operation by operation, and both run side by side on
// the same machine: the reciprocal-square-root estimate differs between processor
// makers, so there are no stored golden bits.

#include "engine/Activations.h"
#include "engine/LstmModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <xmmintrin.h>

namespace
{
namespace plain
{
// The order of operands matters: when one is NaN, the SSE minimum and maximum return the second.
// With z second, a NaN sum stays NaN; with z first, it would silently become a limit.
__m128 clampSum (__m128 z, float limit)
{
    return _mm_max_ps (_mm_set1_ps (-limit), _mm_min_ps (_mm_set1_ps (limit), z));
}

// Takes the processor's rough estimate r of 1/sqrt(a) and improves it with one Newton step, 0.5 r
// (3 - a r r). For a = 4 and r = 0.49 this gives 0.245 * (3 - 0.9604) = 0.4997, against the exact
// 0.5. The grouping of the products is part of the specification, since another grouping may round
// differently.
__m128 refinedReciprocalSqrt (__m128 a)
{
    const __m128 r = _mm_rsqrt_ps (a);
    const __m128 arr = _mm_mul_ps (_mm_mul_ps (a, r), r);
    return _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.5f), r), _mm_sub_ps (_mm_set1_ps (3.0f), arr));
}

// Evaluates z (c0 + c1 s + c2 s^2 + c3 s^3) with s = z z, from the highest coefficient inwards.
// Each product and sum is rounded separately, so a fused multiply-add here could change the last
// bit.
__m128 oddPolynomial (__m128 z, float c0, float c1, float c2, float c3)
{
    const __m128 s = _mm_mul_ps (z, z);
    __m128 poly = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (c3), s), _mm_set1_ps (c2));
    poly = _mm_add_ps (_mm_mul_ps (poly, s), _mm_set1_ps (c1));
    poly = _mm_add_ps (_mm_mul_ps (poly, s), _mm_set1_ps (c0));
    return _mm_mul_ps (z, poly);
}

// Computes 0.5 + 0.5 p / sqrt(1 + p p), where p is an odd polynomial in z, so z = 0 gives one
// half. The clamp keeps p p finite: at 3000, p is about 4e18 and its square about 1.7e37. At 5000
// the square would overflow, the reciprocal root would be 0, and infinity times 0 would give NaN.
__m128 sigmoid (__m128 z)
{
    const __m128 p = oddPolynomial (clampSum (z, 3000.0f), 0.5f, 0.020850368f, 0.0002551745f, 1.9080537e-06f);
    const __m128 a = _mm_add_ps (_mm_mul_ps (p, p), _mm_set1_ps (1.0f));
    const __m128 half = _mm_set1_ps (0.5f);
    return _mm_add_ps (half, _mm_mul_ps (_mm_mul_ps (half, p), refinedReciprocalSqrt (a)));
}

// The same curve without the half scale and offset. Its limit is half the sigmoid's because
// tanh(z) follows the logistic curve at 2z, so q reaches about the same size at 1500 as p does at
// 3000.
__m128 tanh (__m128 z)
{
    const __m128 q = oddPolynomial (clampSum (z, 1500.0f), 1.0f, 0.16676994f, 0.008181999f, 0.00024315329f);
    const __m128 a = _mm_add_ps (_mm_mul_ps (q, q), _mm_set1_ps (1.0f));
    return _mm_mul_ps (q, refinedReciprocalSqrt (a));
}

// One time step, gate after gate, exactly in the order of the algorithm's description.
template <int N>
void forward (LstmLayer<N>& layer, const float* x)
{
    // Gate results are buffered because every gate must see h and c from the previous step; both
    // are overwritten only after the gate loop. Three rows suffice because the candidate gate has
    // its own buffer, which requires the other three gates to have the indices 0 to 2.
    alignas (16) float activation[3][lstmUnits];
    alignas (16) float candidateSum[lstmUnits];

    for (int gate = 0; gate < lstmGates; ++gate)
    {
        for (int q = 0; q < lstmUnits; q += 4)
        {
            // Starts from the first product, not from zero: adding -0.0 to +0.0 gives +0.0, and
            // the bit comparison would see the lost sign.
            __m128 sum = _mm_mul_ps (_mm_load_ps (&layer.recurrentWeights[gate][0][q]), _mm_set1_ps (layer.h[0]));
            for (int k = 1; k < lstmUnits; ++k)
                sum = _mm_add_ps (sum, _mm_mul_ps (_mm_load_ps (&layer.recurrentWeights[gate][k][q]), _mm_set1_ps (layer.h[k])));
            // The bias joins the recurrent sum before the input term does. Float addition is not
            // associative, so moving it would change result bits.
            sum = _mm_add_ps (sum, _mm_load_ps (&layer.bias[gate][q]));

            // The inputs are summed on their own and added as one value; feeding them one by one
            // into the running sum would round differently.
            __m128 inputTerm = _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][0][q]), _mm_set1_ps (x[0]));
            for (int k = 1; k < N; ++k)
                inputTerm = _mm_add_ps (inputTerm, _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][k][q]), _mm_set1_ps (x[k])));
            const __m128 z = _mm_add_ps (sum, inputTerm);

            // The candidate stays a raw sum here and gets its tanh in the next loop.
            if (gate == candidateGate)
                _mm_store_ps (candidateSum + q, z);
            else
                _mm_store_ps (activation[gate] + q, sigmoid (z));
        }
    }

    // New cell value: forget activation times the old cell plus input activation times the
    // candidate. Each group of four reads its old c before storing the new one.
    for (int q = 0; q < lstmUnits; q += 4)
    {
        const __m128 g = tanh (_mm_load_ps (candidateSum + q));
        const __m128 kept = _mm_mul_ps (_mm_load_ps (activation[forgetGate] + q), _mm_load_ps (layer.c + q));
        _mm_store_ps (layer.c + q, _mm_add_ps (kept, _mm_mul_ps (_mm_load_ps (activation[inputGate] + q), g)));
    }

    // Needs the cell values just written, so this loop cannot be placed before the previous one.
    for (int q = 0; q < lstmUnits; q += 4)
        _mm_store_ps (layer.h + q, _mm_mul_ps (_mm_load_ps (activation[outputGate] + q), tanh (_mm_load_ps (layer.c + q))));
}

// Four partial sums run side by side, each over every fourth unit; lane 1 covers units 1, 5, 9 and
// so on up to 37.
float dense (const DenseLayer& dense, const float* h)
{
    __m128 s = _mm_mul_ps (_mm_load_ps (dense.weights), _mm_load_ps (h));
    for (int q = 4; q < lstmUnits; q += 4)
        s = _mm_add_ps (s, _mm_mul_ps (_mm_load_ps (dense.weights + q), _mm_load_ps (h + q)));
    alignas (16) float lane[4];
    _mm_store_ps (lane, s);
    // The pairing of lanes and the late bias are fixed for the same reason as the order of the
    // gate sums: any other order may round differently.
    return ((lane[1] + lane[3]) + (lane[0] + lane[2])) + dense.bias;
}

void process (LstmModel& model, const float* in, float* out, int numSamples)
{
    auto& net = model.network1;
    for (int n = 0; n < numSamples; ++n)
    {
        // Copied before out[n] is written, so in and out may be the same buffer. The copy is also
        // added to the dense output, so the network supplies only the difference from the input.
        const float sample = in[n];
        const float x[4] = { sample, sample, sample, sample };
        forward (net.lstm, x);
        out[n] = dense (net.dense, net.lstm.h) + sample;
    }
}

void processWithParameter (LstmModel& model, const float* in, float parameter, float* out, int numSamples)
{
    const bool ramping = ! (parameter == model.lastParameter);
    // The ramp ends on the new value at the last sample: from 0.5 to -1.0 over three samples the
    // step is -0.5 and the samples see 0.0, -0.5 and -1.0. An empty block takes step 0 and avoids
    // a division by zero.
    const float step = ramping && numSamples > 0 ? (parameter - model.lastParameter) / float (numSamples) : 0.0f;
    auto& net = model.network2;
    for (int n = 0; n < numSamples; ++n)
    {
        const float sample = in[n];
        // The ramp value is recomputed from its start for each sample; accumulating the step would
        // build up rounding and give different bits.
        const float x[4] = { sample, ramping ? model.lastParameter + float (n + 1) * step : parameter, 0.0f, 0.0f };
        forward (net.lstm, x);
        out[n] = dense (net.dense, net.lstm.h) + sample;
    }
    // Stored even after an empty block, so a change delivered with no samples takes effect without
    // a ramp in the next block.
    model.lastParameter = parameter;
}
} // namespace plain

// Copies the representation, so 0.0f and -0.0f, which compare equal as floats, give 0x00000000 and
// 0x80000000.
uint32_t bitsOf (float v)
{
    uint32_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// Equal bit patterns, signed zeros included. Any NaN matches any NaN: the compiler may
// swap the operands of an addition or multiplication, and which of two NaN operands
// survives is no part of the arithmetic.
::testing::AssertionResult sameBits (const float* a, const float* b, int count, const char* what)
{
    for (int i = 0; i < count; ++i)
        if (bitsOf (a[i]) != bitsOf (b[i]) && ! (std::isnan (a[i]) && std::isnan (b[i])))
            return ::testing::AssertionFailure() << what << "[" << i << "]: " << a[i] << " (0x" << std::hex << bitsOf (a[i])
                                                 << ") against plain " << b[i] << " (0x" << bitsOf (b[i]) << ")";
    return ::testing::AssertionSuccess();
}

// Random weights whose magnitudes spread over several decades around the given scale,
// so that the gate sums cover the whole curve of each activation.
template <int N>
void randomNetwork (LstmNetwork<N>& net, std::mt19937& rng, float scale)
{
    std::uniform_real_distribution<float> unit (-1.0f, 1.0f);
    std::uniform_real_distribution<float> decades (-1.5f, 0.5f);
    // The power of ten lies between about 0.03 and 3.2, so a scale of 0.16 gives magnitudes up to
    // about 0.5.
    const auto draw = [&] { return scale * unit (rng) * std::pow (10.0f, decades (rng)); };

    auto& layer = net.lstm;
    for (int gate = 0; gate < lstmGates; ++gate)
        for (int j = 0; j < lstmUnits; ++j)
        {
            for (int k = 0; k < N; ++k)
                layer.inputWeights[gate][k][j] = 8.0f * draw();
            for (int k = 0; k < lstmUnits; ++k)
                layer.recurrentWeights[gate][k][j] = draw();
            layer.bias[gate][j] = 2.0f * draw();
        }
    for (int j = 0; j < lstmUnits; ++j)
    {
        net.dense.weights[j] = draw();
        // State starts away from zero so that the recurrent weights and the forget gate matter
        // from the first step.
        layer.h[j] = 0.5f * unit (rng);
        layer.c[j] = 2.0f * unit (rng);
    }
    net.dense.bias = draw();
}

// Alternates 300 loud samples with 600 quiet ones under constant noise. The phase restarts with
// each call, so a 700-sample block has samples 0 to 299 loud and the rest quiet.
std::vector<float> programSignal (int length, std::mt19937& rng)
{
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::vector<float> x (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        x[static_cast<size_t> (n)] = ((n / 300) % 3 == 0 ? 0.9f : 0.02f) * std::sin (0.05f * float (n)) + noise (rng);
    return x;
}

struct Case
{
    const char* name;
    // Passed to randomNetwork as the scale of all weights and biases.
    float weightScale;
    // Multiplies the test signal. In the last case, weight and input scales multiply to 1e-38,
    // just below the smallest normal float.
    float inputScale;
};

// Ordinary weights; sums far into saturation (the clamped range of the activations);
// weights so small that products fall into the subnormal range.
const Case cases[] = {
    { "trained-like", 0.16f, 1.0f },
    { "saturating", 40.0f, 30.0f },
    { "huge sums", 3.0e3f, 1.0e3f },
    { "subnormal products", 1.0e-19f, 1.0e-19f },
};

// Feeds both models the same blocks until 6000 samples are done, with run filling out and
// expected. State carries over between blocks, so h and c are compared after each one: a
// difference there shows up even if the output still agrees. A failed assertion leaves only this
// function, so the caller goes on with its next case.
template <typename Run>
void compareOverBlocks (LstmModel& engine, LstmModel& reference, int inputSize, Run run)
{
    std::mt19937 rng (99);
    std::uniform_int_distribution<int> blockLength (0, 700);
    int done = 0;
    for (int block = 0; done < 6000; ++block)
    {
        // Begins with a single sample, then draws lengths from 0 to 700, so empty blocks can occur
        // and must leave both states equal. The fixed seed repeats the same lengths and signals
        // for each case.
        const int n = block == 0 ? 1 : blockLength (rng);
        const auto in = programSignal (n, rng);
        std::vector<float> out (in.size()), expected (in.size());
        run (block, in, out, expected);
        done += n;

        const bool one = inputSize == 1;
        ASSERT_TRUE (sameBits (out.data(), expected.data(), n, "out")) << "block " << block;
        ASSERT_TRUE (sameBits (one ? engine.network1.lstm.h : engine.network2.lstm.h,
                               one ? reference.network1.lstm.h : reference.network2.lstm.h, lstmUnits, "h")) << "block " << block;
        ASSERT_TRUE (sameBits (one ? engine.network1.lstm.c : engine.network2.lstm.c,
                               one ? reference.network1.lstm.c : reference.network2.lstm.c, lstmUnits, "c")) << "block " << block;
    }
}

// Runs a test body with the processor's flush-to-zero and denormals-are-zero modes as
// given, restoring the caller's mode afterwards.
template <typename Body>
void withDenormalMode (bool flushToZero, Body body)
{
    // A fatal gtest assertion inside the body returns from the function it is in, so the saved
    // mode is still restored.
    const unsigned saved = _mm_getcsr();
    // 0x8000 is the flush-to-zero bit and 0x0040 the denormals-are-zero bit; the rounding mode and
    // exception masks keep their values.
    _mm_setcsr (flushToZero ? (saved | 0x8040u) : (saved & ~0x8040u));
    body();
    _mm_setcsr (saved);
}
} // namespace

TEST (StepIdentity, PlainActivationsAreTheSharedOnes)
{
    // The trainer calls activations::sigmoid and activations::tanh; they must stay the
    // functions the step is specified with, in every lane and at the extremes.
    std::vector<float> z;
    // Covers -26 to 26 in steps of 0.0013, the region where the curves bend.
    for (int i = -20000; i <= 20000; ++i)
        z.push_back (float (i) * 0.0013f);
    // Both sides of each clamp limit, subnormals, infinity and NaN; every value is also added with
    // its sign flipped.
    for (const float v : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0e-30f, 2999.0f, 3000.0f, 3001.0f, 1499.0f, 1500.0f,
                           1501.0f, 3700.0f, 1.0e20f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        z.push_back (v);
        z.push_back (-v);
    }
    // Fills the last group of four, since the loop below loads four values at a time and would
    // otherwise read past the end.
    while (z.size() % 4 != 0)
        z.push_back (0.25f);

    for (size_t i = 0; i < z.size(); i += 4)
    {
        const __m128 v = _mm_loadu_ps (&z[i]);
        alignas (16) float got[2][4], want[2][4];
        _mm_store_ps (got[0], activations::sigmoid (v));
        _mm_store_ps (got[1], activations::tanh (v));
        _mm_store_ps (want[0], plain::sigmoid (v));
        _mm_store_ps (want[1], plain::tanh (v));
        ASSERT_TRUE (sameBits (got[0], want[0], 4, "sigmoid")) << "z = " << z[i];
        ASSERT_TRUE (sameBits (got[1], want[1], 4, "tanh")) << "z = " << z[i];
        for (int lane = 0; lane < 4; ++lane)
        {
            // The scalar overloads must give the same bits as the matching vector lane, so callers
            // can mix the two forms.
            const float sigmoidScalar = activations::sigmoid (z[i + size_t (lane)]);
            const float tanhScalar = activations::tanh (z[i + size_t (lane)]);
            ASSERT_TRUE (sameBits (&sigmoidScalar, &want[0][lane], 1, "scalar sigmoid"));
            ASSERT_TRUE (sameBits (&tanhScalar, &want[1][lane], 1, "scalar tanh"));
        }
    }
}

TEST (StepIdentity, ProcessMatchesThePlainStepBitForBit)
{
    for (const bool flushToZero : { false, true })
        for (const auto& testCase : cases)
        {
            SCOPED_TRACE (testCase.name);
            SCOPED_TRACE (flushToZero ? "flush to zero" : "IEEE denormals");
            // Reseeded for each case and mode, so both denormal modes see the same underlying
            // random draws.
            std::mt19937 rng (7);
            auto engine = std::make_unique<LstmModel>();
            randomNetwork (engine->network1, rng, testCase.weightScale);
            // Copied after the weights are drawn, so both models share the weights and the
            // starting h and c, and then keep separate state.
            auto reference = std::make_unique<LstmModel> (*engine);

            withDenormalMode (flushToZero, [&]
            {
                // The lambda takes in by value: scaling it changes only this copy, which both
                // models then read.
                compareOverBlocks (*engine, *reference, 1, [&] (int block, std::vector<float> in, std::vector<float>& out, std::vector<float>& expected)
                {
                    for (auto& v : in)
                        v *= testCase.inputScale;
                    const int n = static_cast<int> (in.size());
                    plain::process (*reference, in.data(), expected.data(), n);
                    // Even blocks use separate buffers, odd blocks process in place, so the engine
                    // must not read an input sample after overwriting it.
                    if (block % 2 == 0)
                    {
                        engine->process (in.data(), out.data(), n);
                    }
                    else
                    {
                        out = in;
                        engine->process (out.data(), out.data(), n);
                    }
                });
            });
        }
}

TEST (StepIdentity, ProcessWithParameterMatchesThePlainStepBitForBit)
{
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        std::mt19937 rng (8);
        auto engine = std::make_unique<LstmModel>();
        engine->inputSize = 2;
        randomNetwork (engine->network2, rng, testCase.weightScale);
        auto reference = std::make_unique<LstmModel> (*engine);

        // Runs of equal values (no ramp) between changes (a ramp over the block).
        const float parameters[] = { 0.5f, 0.5f, -1.0f, 0.25f, 0.25f, 0.25f, 3.0f, 0.0f };
        compareOverBlocks (*engine, *reference, 2, [&] (int block, std::vector<float> in, std::vector<float>& out, std::vector<float>& expected)
        {
            for (auto& v : in)
                v *= testCase.inputScale;
            const int n = static_cast<int> (in.size());
            // After the eighth value, 0.0, the list wraps to 0.5, so the wrap is a ramp too.
            // Because lastParameter persists, a model that stored it wrongly would differ in a
            // later block.
            const float parameter = parameters[block % 8];
            plain::processWithParameter (*reference, in.data(), parameter, expected.data(), n);
            engine->processWithParameter (in.data(), parameter, out.data(), n);
        });
    }
}

TEST (StepIdentity, NonFiniteInputPropagatesAlike)
{
    std::mt19937 rng (9);
    auto engine = std::make_unique<LstmModel>();
    randomNetwork (engine->network1, rng, 0.16f);
    auto reference = std::make_unique<LstmModel> (*engine);

    const float inf = std::numeric_limits<float>::infinity();
    // In the plain step, an infinite sample gives infinite gate sums, which the clamp makes finite
    // again as long as no input weight is zero, so infinity reaches the output through the added
    // sample. The NaN passes the clamp, enters h and c, and stays in every later output.
    std::vector<float> in = { 0.1f, inf, 0.2f, -inf, 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.4f, 0.5f };
    std::vector<float> out (in.size()), expected (in.size());
    engine->process (in.data(), out.data(), static_cast<int> (in.size()));
    plain::process (*reference, in.data(), expected.data(), static_cast<int> (in.size()));
    EXPECT_TRUE (sameBits (out.data(), expected.data(), static_cast<int> (in.size()), "out"));
    EXPECT_TRUE (sameBits (engine->network1.lstm.h, reference->network1.lstm.h, lstmUnits, "h"));
    EXPECT_TRUE (sameBits (engine->network1.lstm.c, reference->network1.lstm.c, lstmUnits, "c"));
}

TEST (StepIdentity, EveryLayerFormStepsAsThePlainStep)
{
    // LstmLayer::forward itself, for the three-input layer too, which only the loader fills.
    std::mt19937 rng (10);
    std::normal_distribution<float> value (0.0f, 1.0f);
    auto engine = std::make_unique<LstmNetwork<3>>();
    randomNetwork (*engine, rng, 0.3f);
    auto reference = std::make_unique<LstmNetwork<3>> (*engine);

    for (int n = 0; n < 300; ++n)
    {
        // Three values are used by the layer; the fourth only fills the array to four floats, as
        // in the process functions.
        const float x[4] = { value (rng), value (rng), value (rng), 0.0f };
        engine->lstm.forward (x);
        plain::forward (reference->lstm, x);
        // Compared after every step, so a failure names the first step that differs.
        ASSERT_TRUE (sameBits (engine->lstm.h, reference->lstm.h, lstmUnits, "h")) << "step " << n;
        ASSERT_TRUE (sameBits (engine->lstm.c, reference->lstm.c, lstmUnits, "c")) << "step " << n;
    }
}
