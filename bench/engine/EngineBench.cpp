// Speed of the network step: ns per sample of LstmModel::process over 512-sample blocks
// of a 1 kHz tone at -10 dBFS, in the same process as
// - a straightforward scalar float step with exact expf and tanhf, and
// - the step's arithmetic floor: its 6,600 multiply-adds (1,650 four-lane multiplies and
//   1,650 adds) with nothing else and no dependency from one sample to the next, which
//   is what the machine's two vector ports allow at best (1,650 cycles, 825 ns at the
//   nominal 2.0 GHz).
//
// The machines are shared and a busy neighbour on the same core halves the vector
// throughput, so the cases take turns block by block and each reports, besides its mean,
// its best block: the fastest 512-sample block seen, the speed on an undisturbed core.
// Compare ratios within one run, and repeat runs.
//
// The activations add arithmetic of their own on the same two ports (the step's 200
// activation evaluations, its biases and cell update come to about 4,350 vector
// operations against the floor's 3,300), so the step cannot come closer to the floor than
// about 1.32x.

#include "engine/LstmModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <xmmintrin.h>

namespace
{
constexpr int blockSize = 512;

std::vector<float> toneBlock()
{
    std::vector<float> x (blockSize);
    const float amplitude = std::pow (10.0f, -10.0f / 20.0f);
    for (int n = 0; n < blockSize; ++n)
        x[static_cast<size_t> (n)] = amplitude * std::sin (2.0f * 3.14159265f * 1000.0f * float (n) / 48000.0f);
    return x;
}

// Weights at the scale of a trained network: recurrent and dense around 1/sqrt(40),
// larger input weights, forget biases spread to long time constants.
struct Weights
{
    std::vector<float> wih, whh, bias, dense;
    float denseBias = 0.01f;

    Weights()
    {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> u (-0.158f, 0.158f);
        wih.resize (160);
        whh.resize (160 * 40);
        bias.resize (160);
        dense.resize (40);
        for (auto& w : wih) w = 6.0f * u (rng);
        for (auto& w : whh) w = u (rng);
        for (auto& b : bias) b = u (rng);
        for (int j = 0; j < 40; ++j) bias[static_cast<size_t> (40 + j)] = 1.0f + 0.2f * float (j); // forget rows
        for (auto& w : dense) w = u (rng);
    }
};

const Weights& weights()
{
    static const Weights w;
    return w;
}

// Straightforward scalar step in the file's layout (gate rows i, f, g, o).
struct ScalarLstm
{
    float h[40] {}, c[40] {}, z[160] {};

    float step (float x)
    {
        const auto& w = weights();
        for (int r = 0; r < 160; ++r)
        {
            float sum = w.bias[static_cast<size_t> (r)] + w.wih[static_cast<size_t> (r)] * x;
            for (int k = 0; k < 40; ++k)
                sum += w.whh[static_cast<size_t> (r * 40 + k)] * h[k];
            z[r] = sum;
        }
        float y = w.denseBias;
        for (int j = 0; j < 40; ++j)
        {
            const float i = 1.0f / (1.0f + std::exp (-z[j]));
            const float f = 1.0f / (1.0f + std::exp (-z[40 + j]));
            const float g = std::tanh (z[80 + j]);
            const float o = 1.0f / (1.0f + std::exp (-z[120 + j]));
            c[j] = f * c[j] + i * g;
            h[j] = o * std::tanh (c[j]);
            y += w.dense[static_cast<size_t> (j)] * h[j];
        }
        return y + x;
    }
};

std::unique_ptr<LstmModel> engineModel()
{
    const auto& w = weights();
    auto model = std::make_unique<LstmModel>();
    auto& layer = model->network1.lstm;
    const int fileRow[4] = { 40, 0, 120, 80 }; // stored f, i, o, g
    for (int gate = 0; gate < 4; ++gate)
        for (int j = 0; j < 40; ++j)
        {
            const auto row = static_cast<size_t> (fileRow[gate] + j);
            layer.inputWeights[gate][0][j] = w.wih[row];
            layer.bias[gate][j] = w.bias[row];
            for (int k = 0; k < 40; ++k)
                layer.recurrentWeights[gate][k][j] = w.whh[row * 40 + static_cast<size_t> (k)];
        }
    for (int j = 0; j < 40; ++j)
        model->network1.dense.weights[j] = w.dense[static_cast<size_t> (j)];
    model->network1.dense.bias = w.denseBias;
    return model;
}

// The floor: per sample, for each gate ten four-lane sums over the 40 recurrent rows and
// the input row, started from the bias, and the dense sum; 1,650 multiplies and 1,650
// adds. h stays as it is, so samples do not wait for each other.
void arithmeticFloor (const LstmLayer<1>& layer, const DenseLayer& dense, const float* in, float* out, int numSamples)
{
    alignas (16) float sums[lstmGates][lstmUnits];
    for (int n = 0; n < numSamples; ++n)
    {
        benchmark::ClobberMemory(); // h and the weights are read anew for every sample
        const __m128 x = _mm_set1_ps (in[n]);
        for (int gate = 0; gate < lstmGates; ++gate)
        {
            __m128 z[10];
            for (int q = 0; q < 10; ++q)
                z[q] = _mm_add_ps (_mm_load_ps (&layer.bias[gate][4 * q]), _mm_mul_ps (_mm_load_ps (&layer.inputWeights[gate][0][4 * q]), x));
            for (int k = 0; k < lstmUnits; ++k)
            {
                const __m128 hk = _mm_set1_ps (layer.h[k]);
                for (int q = 0; q < 10; ++q)
                    z[q] = _mm_add_ps (z[q], _mm_mul_ps (_mm_load_ps (&layer.recurrentWeights[gate][k][4 * q]), hk));
            }
            for (int q = 0; q < 10; ++q)
                _mm_store_ps (&sums[gate][4 * q], z[q]);
        }
        __m128 y = _mm_setzero_ps();
        for (int q = 0; q < 10; ++q)
            y = _mm_add_ps (y, _mm_mul_ps (_mm_load_ps (dense.weights + 4 * q), _mm_load_ps (&sums[outputGate][4 * q])));
        out[n] = _mm_cvtss_f32 (y);
    }
}

// Mean and fastest block of one case, in ns per sample.
struct BlockTimes
{
    double total = 0.0, best = std::numeric_limits<double>::infinity();
    int blocks = 0;

    template <typename ProcessBlock>
    void time (ProcessBlock processBlock)
    {
        const auto start = std::chrono::steady_clock::now();
        processBlock();
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        total += ns;
        best = std::min (best, ns);
        ++blocks;
    }

    double meanPerSample() const { return total / blocks / blockSize; }
    double bestPerSample() const { return best / blockSize; }
};

BlockTimes engineTimes, scalarTimes, floorTimes;

// The three cases take turns block by block, so that all of them meet the same
// neighbours; the scalar step is slow and runs one block per turn against eight.
void AlternatingBlocks (benchmark::State& state)
{
    auto model = engineModel();
    auto floorModel = engineModel();
    for (int j = 0; j < lstmUnits; ++j)
        floorModel->network1.lstm.h[j] = 0.5f * std::sin (float (j));
    ScalarLstm scalar;
    const auto tone = toneBlock();
    std::vector<float> buffer (tone.size());

    for (auto _ : state)
    {
        for (int turn = 0; turn < 8; ++turn)
        {
            engineTimes.time ([&]
            {
                model->process (tone.data(), buffer.data(), blockSize);
                benchmark::DoNotOptimize (buffer.data());
            });
            floorTimes.time ([&]
            {
                arithmeticFloor (floorModel->network1.lstm, floorModel->network1.dense, tone.data(), buffer.data(), blockSize);
                benchmark::DoNotOptimize (buffer.data());
            });
        }
        scalarTimes.time ([&]
        {
            for (int n = 0; n < blockSize; ++n)
                buffer[static_cast<size_t> (n)] = scalar.step (tone[static_cast<size_t> (n)]);
            benchmark::DoNotOptimize (buffer.data());
        });
    }
    state.counters["engine_best_ns"] = engineTimes.bestPerSample();
    state.counters["floor_best_ns"] = floorTimes.bestPerSample();
    state.counters["scalar_best_ns"] = scalarTimes.bestPerSample();
}

BENCHMARK (AlternatingBlocks)->MinTime (3.0)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (engineTimes.blocks == 0 || scalarTimes.blocks == 0 || floorTimes.blocks == 0)
        return 0;

    constexpr double nominalFloorNs = 825.0;
    const auto row = [] (const char* name, const BlockTimes& t)
    { std::printf ("  %-33s %8.1f   %8.1f\n", name, t.meanPerSample(), t.bestPerSample()); };
    const auto ratio = [] (const char* name, double mean, double best, const char* note)
    { std::printf ("  %-33s %8.2fx  %8.2fx%s%s\n", name, mean, best, *note != 0 ? "   " : "", note); };
    const auto& e = engineTimes;
    const auto& s = scalarTimes;
    const auto& f = floorTimes;

    std::printf ("\nnetwork step, ns per sample            mean     best block\n");
    row ("engine (SSE, approximations)", e);
    row ("scalar reference (expf/tanhf)", s);
    row ("arithmetic floor, measured", f);
    ratio ("scalar / engine", s.meanPerSample() / e.meanPerSample(), s.bestPerSample() / e.bestPerSample(), "");
    ratio ("engine / measured floor", e.meanPerSample() / f.meanPerSample(), e.bestPerSample() / f.bestPerSample(), "(goal 1.25x)");
    ratio ("engine / nominal floor", e.meanPerSample() / nominalFloorNs, e.bestPerSample() / nominalFloorNs,
           "(825 ns: 1,650 cycles at the nominal 2.0 GHz; an undisturbed core runs faster)");
    return 0;
}
