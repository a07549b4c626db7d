#include "LstmModel.h"
#include "Activations.h"

#include <xmmintrin.h>

namespace
{
constexpr int groups = lstmUnits / 4;

// z_X = (sum over k ascending of U_X[k] * h[k], plus b_X) for all ten groups of one gate.
// The ten accumulators stay in registers while k runs over the hidden state.
inline void recurrentSum (const float (&weights)[lstmUnits][lstmUnits], const float* h,
                          const float* bias, __m128 (&sum)[groups]) noexcept
{
    const __m128 h0 = _mm_set1_ps (h[0]);
    for (int q = 0; q < groups; ++q)
        sum[q] = _mm_mul_ps (_mm_load_ps (&weights[0][4 * q]), h0);

    for (int k = 1; k < lstmUnits; ++k)
    {
        const __m128 hk = _mm_set1_ps (h[k]);
        for (int q = 0; q < groups; ++q)
            sum[q] = _mm_add_ps (sum[q], _mm_mul_ps (_mm_load_ps (&weights[k][4 * q]), hk));
    }

    for (int q = 0; q < groups; ++q)
        sum[q] = _mm_add_ps (sum[q], _mm_load_ps (bias + 4 * q));
}

// The input term of one gate for group q; layers of two or three inputs keep it in
// their input-sum work array.
template <int N>
inline __m128 inputTerm (LstmLayer<N>& layer, int gate, int q, const __m128 (&x)[4]) noexcept
{
    __m128 term = _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][0][4 * q]), x[0]);
    if constexpr (N > 1)
    {
        for (int k = 1; k < N; ++k)
            term = _mm_add_ps (term, _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][k][4 * q]), x[k]));
        _mm_store_ps (layer.inputSum.values + 4 * q, term);
    }
    return term;
}

template <int N>
inline void gateActivation (LstmLayer<N>& layer, int gate, const __m128 (&x)[4], float* activation) noexcept
{
    __m128 sum[groups];
    recurrentSum (layer.recurrentWeights[gate], layer.h, layer.bias[gate], sum);
    for (int q = 0; q < groups; ++q)
        _mm_store_ps (activation + 4 * q, activations::sigmoid (_mm_add_ps (sum[q], inputTerm (layer, gate, q, x))));
}
} // namespace

template <int N>
void LstmLayer<N>::forward (const float* input) noexcept
{
    __m128 x[4];
    for (int k = 0; k < 4; ++k)
        x[k] = _mm_set1_ps (input[k]);

    // Every gate reads the h of the previous step, so h is written only at the end.
    gateActivation (*this, forgetGate, x, forgetActivation);
    gateActivation (*this, inputGate, x, inputActivation);
    gateActivation (*this, outputGate, x, outputActivation);

    {
        __m128 sum[groups];
        recurrentSum (recurrentWeights[candidateGate], h, bias[candidateGate], sum);
        for (int q = 0; q < groups; ++q)
            _mm_store_ps (candidateSum + 4 * q, _mm_add_ps (sum[q], inputTerm (*this, candidateGate, q, x)));
    }

    for (int q = 0; q < groups; ++q)
    {
        const __m128 g = activations::tanh (_mm_load_ps (candidateSum + 4 * q));
        const __m128 cellKept = _mm_mul_ps (_mm_load_ps (forgetActivation + 4 * q), _mm_load_ps (c + 4 * q));
        const __m128 cellAdded = _mm_mul_ps (_mm_load_ps (inputActivation + 4 * q), g);
        _mm_store_ps (c + 4 * q, _mm_add_ps (cellKept, cellAdded));
    }

    for (int q = 0; q < groups; ++q)
    {
        const __m128 cellOut = activations::tanh (_mm_load_ps (c + 4 * q));
        _mm_store_ps (h + 4 * q, _mm_mul_ps (_mm_load_ps (outputActivation + 4 * q), cellOut));
    }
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
    auto& net = network1;
    for (int n = 0; n < numSamples; ++n)
    {
        const float sample = in[n];
        net.input[0] = net.input[1] = net.input[2] = net.input[3] = sample;
        net.lstm.forward (net.input);
        out[n] = net.dense.apply (net.lstm.h) + sample;
    }
}

void LstmModel::processWithParameter (const float* in, float parameter, float* out, int numSamples) noexcept
{
    // A NaN on either side compares unequal and starts a ramp.
    ramping = ! (parameter == lastParameter);
    if (ramping && numSamples > 0)
        rampStep = (parameter - lastParameter) / static_cast<float> (numSamples);

    auto& net = network2;
    for (int n = 0; n < numSamples; ++n)
    {
        const float sample = in[n];
        net.input[0] = sample;
        net.input[1] = ramping ? lastParameter + static_cast<float> (n + 1) * rampStep : parameter;
        net.input[2] = net.input[3] = 0.0f;
        net.lstm.forward (net.input);
        out[n] = net.dense.apply (net.lstm.h) + sample;
    }

    lastParameter = parameter;
}
