#include "LstmModel.h"
#include "Activations.h"

#include <initializer_list>

#include <xmmintrin.h>

namespace
{
constexpr int groups = lstmUnits / 4;

// The activation constants are read through this pointer once per block, so the compiler
// cannot see their values and uses them as memory operands. Knowing them, GCC rebuilds
// each constant with a scalar load and a shuffle at every use, which costs the step
// about 2 % here.
const activations::Constants* volatile activationConstants = &activations::constants;

// z = (sum over k ascending of U[k] * h[k], plus b) + input term, for the 40 units of one
// gate. The ten accumulators stay in registers while k runs over the hidden state.
template <int N>
inline void gateSums (const LstmLayer<N>& layer, int gate, const __m128 (&x)[N], __m128 (&z)[groups]) noexcept
{
    const auto& weights = layer.recurrentWeights[gate];
    const __m128 h0 = _mm_set1_ps (layer.h[0]);
    for (int q = 0; q < groups; ++q)
        z[q] = _mm_mul_ps (_mm_load_ps (&weights[0][4 * q]), h0);

    for (int k = 1; k < lstmUnits; ++k)
    {
        const __m128 hk = _mm_set1_ps (layer.h[k]);
        for (int q = 0; q < groups; ++q)
            z[q] = _mm_add_ps (z[q], _mm_mul_ps (_mm_load_ps (&weights[k][4 * q]), hk));
    }

    for (int q = 0; q < groups; ++q)
    {
        __m128 inputTerm = _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][0][4 * q]), x[0]);
        for (int k = 1; k < N; ++k)
            inputTerm = _mm_add_ps (inputTerm, _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][k][4 * q]), x[k]));
        z[q] = _mm_add_ps (_mm_add_ps (z[q], _mm_load_ps (&layer.bias[gate][4 * q])), inputTerm);
    }
}

// One time step. Each gate's forty activations are evaluated side by side as soon as its
// sums are complete, and the processor overlaps them with the next gate's sums. Every
// gate reads the h of the previous step, so h is written only at the end.
template <int N>
inline void step (LstmLayer<N>& layer, const __m128 (&x)[N], const activations::Constants& constants) noexcept
{
    using activations::evaluate;
    __m128 v[groups];

    float* const activation[] = { layer.forgetActivation, layer.inputActivation, layer.outputActivation };
    for (const int gate : { forgetGate, inputGate, outputGate })
    {
        gateSums (layer, gate, x, v);
        evaluate<groups, false> (v, constants);
        for (int q = 0; q < groups; ++q)
            _mm_store_ps (activation[gate] + 4 * q, v[q]);
    }

    gateSums (layer, candidateGate, x, v);
    evaluate<groups, true> (v, constants);
    for (int q = 0; q < groups; ++q)
    {
        const __m128 cellKept = _mm_mul_ps (_mm_load_ps (layer.forgetActivation + 4 * q), _mm_load_ps (layer.c + 4 * q));
        const __m128 cellAdded = _mm_mul_ps (_mm_load_ps (layer.inputActivation + 4 * q), v[q]);
        v[q] = _mm_add_ps (cellKept, cellAdded);
        _mm_store_ps (layer.c + 4 * q, v[q]);
    }

    evaluate<groups, true> (v, constants);
    for (int q = 0; q < groups; ++q)
        _mm_store_ps (layer.h + 4 * q, _mm_mul_ps (_mm_load_ps (layer.outputActivation + 4 * q), v[q]));
}
} // namespace

template <int N>
void LstmLayer<N>::forward (const float* input) noexcept
{
    __m128 x[N];
    for (int k = 0; k < N; ++k)
        x[k] = _mm_set1_ps (input[k]);
    step (*this, x, activations::constants);
}

template struct LstmLayer<1>;
template struct LstmLayer<2>;
template struct LstmLayer<3>;

float DenseLayer::apply (const float* h) const noexcept
{
    // Four partial sums over the units j = 0, 1, 2, 3 (mod 4), combined as (s1 + s3) + (s0 + s2).
    __m128 s = _mm_mul_ps (_mm_load_ps (weights), _mm_load_ps (h));
    for (int q = 1; q < groups; ++q)
        s = _mm_add_ps (s, _mm_mul_ps (_mm_load_ps (weights + 4 * q), _mm_load_ps (h + 4 * q)));

    const __m128 pairs = _mm_add_ps (s, _mm_movehl_ps (s, s)); // lanes: s0 + s2, s1 + s3
    const __m128 total = _mm_add_ss (_mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (1, 1, 1, 1)), pairs);
    return _mm_cvtss_f32 (total) + bias;
}

void LstmModel::reset() noexcept
{
    if (inputSize == 1)
    {
        for (int j = 0; j < lstmUnits; ++j)
            network1.lstm.h[j] = network1.lstm.c[j] = 0.0f;
    }
    else
    {
        for (int j = 0; j < lstmUnits; ++j)
            network2.lstm.h[j] = network2.lstm.c[j] = 0.0f;
    }
}

void LstmModel::process (const float* in, float* out, int numSamples) noexcept
{
    const auto& constants = *activationConstants;
    auto& net = network1;
    for (int n = 0; n < numSamples; ++n)
    {
        const float sample = in[n];
        net.input[0] = net.input[1] = net.input[2] = net.input[3] = sample;
        const __m128 x[1] = { _mm_set1_ps (sample) };
        step (net.lstm, x, constants);
        out[n] = net.dense.apply (net.lstm.h) + sample;
    }
}

void LstmModel::processWithParameter (const float* in, float parameter, float* out, int numSamples) noexcept
{
    // A NaN on either side compares unequal and starts a ramp.
    ramping = ! (parameter == lastParameter);
    if (ramping && numSamples > 0)
        rampStep = (parameter - lastParameter) / static_cast<float> (numSamples);

    const auto& constants = *activationConstants;
    auto& net = network2;
    for (int n = 0; n < numSamples; ++n)
    {
        const float sample = in[n];
        const float value = ramping ? lastParameter + static_cast<float> (n + 1) * rampStep : parameter;
        net.input[0] = sample;
        net.input[1] = value;
        net.input[2] = net.input[3] = 0.0f;
        const __m128 x[2] = { _mm_set1_ps (sample), _mm_set1_ps (value) };
        step (net.lstm, x, constants);
        out[n] = net.dense.apply (net.lstm.h) + sample;
    }

    lastParameter = parameter;
}
