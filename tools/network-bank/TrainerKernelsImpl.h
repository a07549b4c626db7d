// The body of the trainer's kernels, included by TrainerKernelsAvx2.cpp and
// TrainerKernelsBaseline.cpp with NB_KERNEL_NAMESPACE set. It uses no inline functions
// from other headers (only intrinsics and its own internal functions), so nothing
// compiled for AVX2 can be picked by the linker for the baseline build.

#include "TrainerKernels.h"

#include <immintrin.h>

namespace networkbank
{
namespace NB_KERNEL_NAMESPACE
{
namespace
{
typedef float v8 __attribute__ ((vector_size (32)));

constexpr int units = 40;
constexpr int rows = 160;
constexpr int gateBlocks = rows / 8;

constexpr int rX = record::input;
constexpr int rAct = record::activation;
constexpr int rDact = record::activationSlope;
constexpr int rC = record::cell;
constexpr int rTanhC = record::cellTanh;
constexpr int rDTanhC = record::cellTanhSlope;
constexpr int rH = record::hidden;
constexpr int rY = record::output;
constexpr int recordVectors = record::vectors;

inline v8 splat (float v) { return v8 { v, v, v, v, v, v, v, v }; }

inline v8 reciprocalSqrtEstimate (v8 a)
{
#ifdef NB_KERNEL_WIDE
    return (v8) _mm256_rsqrt_ps ((__m256) a);
#else
    __m128 halves[2];
    __builtin_memcpy (halves, &a, sizeof (a));
    halves[0] = _mm_rsqrt_ps (halves[0]);
    halves[1] = _mm_rsqrt_ps (halves[1]);
    v8 r;
    __builtin_memcpy (&r, halves, sizeof (r));
    return r;
#endif
}

// The engine's formulas, operation for operation (engine/Activations.h): the gate sum
// clamped, the odd polynomial, the refined reciprocal square root.
inline v8 clampSum (v8 z, float limit)
{
    const v8 upper = splat (limit), lower = splat (-limit);
    z = z < upper ? z : upper;
    return z > lower ? z : lower;
}

inline v8 refinedReciprocalSqrt (v8 a)
{
    const v8 r = reciprocalSqrtEstimate (a);
    const v8 arr = (a * r) * r;
    return (splat (0.5f) * r) * (splat (3.0f) - arr);
}

struct Activation
{
    v8 value, derivative;
};

// value = 0.5 + 0.5 p / sqrt(1 + p^2); derivative = 0.5 p'(z) / (1 + p^2)^1.5.
inline Activation sigmoid (v8 z)
{
    constexpr float p0 = 0.5f, p1 = 0.020850368f, p2 = 0.0002551745f, p3 = 1.9080537e-06f;
    z = clampSum (z, 3000.0f);
    const v8 s = z * z;
    v8 poly = splat (p3) * s + splat (p2);
    poly = poly * s + splat (p1);
    poly = poly * s + splat (p0);
    const v8 p = z * poly;
    const v8 r = refinedReciprocalSqrt (p * p + splat (1.0f));
    const v8 half = splat (0.5f);
    const v8 slope = ((splat (7.0f * p3) * s + splat (5.0f * p2)) * s + splat (3.0f * p1)) * s + splat (p0);
    return { half + (half * p) * r, half * slope * r * r * r };
}

// value = q / sqrt(1 + q^2); derivative = q'(z) / (1 + q^2)^1.5.
inline Activation tanhApprox (v8 z)
{
    constexpr float q0 = 1.0f, q1 = 0.16676994f, q2 = 0.008181999f, q3 = 0.00024315329f;
    z = clampSum (z, 1500.0f);
    const v8 s = z * z;
    v8 poly = splat (q3) * s + splat (q2);
    poly = poly * s + splat (q1);
    poly = poly * s + splat (q0);
    const v8 q = z * poly;
    const v8 r = refinedReciprocalSqrt (q * q + splat (1.0f));
    const v8 slope = ((splat (7.0f * q3) * s + splat (5.0f * q2)) * s + splat (3.0f * q1)) * s + splat (q0);
    return { q * r, slope * r * r * r };
}

inline float laneSum (v8 v)
{
    float sum = 0.0f;
    for (int lane = 0; lane < 8; ++lane)
        sum += v[lane];
    return sum;
}

struct Layout
{
    float* packedRecurrent;
    float* carry;
    v8* laneGradients;
    v8* tile;
    v8* stepGradients;
    v8* records;
};

Layout layoutOf (float* base, int maxSteps)
{
    return { base + workspace::packedRecurrent, base + workspace::carry,
             reinterpret_cast<v8*> (base + workspace::laneGradients),
             reinterpret_cast<v8*> (base + workspace::gradientTile),
             reinterpret_cast<v8*> (base + workspace::stepGradients),
             reinterpret_cast<v8*> (base + workspace::stepGradients + size_t (maxSteps) * 8) };
}

// Recurrent weights rearranged so that the eight rows of a block are adjacent for each k.
void packRecurrent (const float* params, float* packed)
{
    const float* u = params + parameter::recurrentWeights;
    for (int block = 0; block < gateBlocks; ++block)
        for (int k = 0; k < units; ++k)
            for (int j = 0; j < 8; ++j)
                packed[(block * units + k) * 8 + j] = u[(block * 8 + j) * units + k];
}

void forwardStep (const float* params, const float* packed, const v8* previous, v8* current)
{
    const v8 x = current[rX];
    const float* inputWeights = params + parameter::inputWeights;
    const float* bias = params + parameter::bias;

    for (int block = 0; block < gateBlocks; ++block)
    {
        v8 sum[8];
        for (int j = 0; j < 8; ++j)
            sum[j] = splat (bias[block * 8 + j]) + splat (inputWeights[block * 8 + j]) * x;

        const float* u = packed + block * units * 8;
        for (int k = 0; k < units; ++k)
        {
            const v8 hk = previous[rH + k];
            for (int j = 0; j < 8; ++j)
                sum[j] += splat (u[k * 8 + j]) * hk;
        }

        for (int j = 0; j < 8; ++j)
        {
            const int row = block * 8 + j;
            const bool candidate = row >= 2 * units && row < 3 * units;
            const Activation a = candidate ? tanhApprox (sum[j]) : sigmoid (sum[j]);
            current[rAct + row] = a.value;
            current[rDact + row] = a.derivative;
        }
    }

    const float* dense = params + parameter::denseWeights;
    v8 y = splat (params[parameter::denseBias]) + x;
    for (int j = 0; j < units; ++j)
    {
        const v8 i = current[rAct + j], f = current[rAct + units + j];
        const v8 g = current[rAct + 2 * units + j], o = current[rAct + 3 * units + j];
        const v8 c = f * previous[rC + j] + i * g;
        const Activation t = tanhApprox (c);
        current[rC + j] = c;
        current[rTanhC + j] = t.value;
        current[rDTanhC + j] = t.derivative;
        const v8 h = o * t.value;
        current[rH + j] = h;
        y += splat (dense[j]) * h;
    }
    current[rY] = y;
}

// Loss of the window per lane, and d loss / d output of every step into the layout's
// step gradients (already scaled by lossScale). Each lane leaves its own number of
// leading steps out (its warm-up).
v8 windowLoss (const KernelArgs& args, const Layout& layout)
{
    const LossSettings& loss = args.loss;
    v8* carry = reinterpret_cast<v8*> (layout.carry);
    v8 previousError = carry[0], previousTarget = carry[1];
    v8 sumError = splat (0.0f), sumTarget = splat (0.0f), sumDifference = splat (0.0f), sumSquare = splat (0.0f);
    v8 counted = splat (0.0f);
    const v8 emphasis = splat (loss.emphasis);
    const v8 zero = splat (0.0f), one = splat (1.0f);
    const int steps = args.steps;

    v8 firstCounted;
    for (int lane = 0; lane < 8; ++lane)
        firstCounted[lane] = float (args.maskedSteps[lane]);
    auto countedAt = [&] (int t) { return splat (float (t)) >= firstCounted ? one : zero; };

    // First pass: the sums, with the emphasised error kept in the step gradients.
    for (int t = 0; t < steps; ++t)
    {
        const v8 y = *reinterpret_cast<const v8*> (args.target + t * 8);
        const v8 d = layout.records[(t + 1) * recordVectors + rY] - y;
        const v8 e = d - emphasis * previousError;
        const v8 p = y - emphasis * previousTarget;
        previousError = d;
        previousTarget = y;
        const v8 m = countedAt (t);
        sumError += m * e * e;
        sumTarget += m * p * p;
        sumDifference += m * d;
        sumSquare += m * y * y;
        counted += m;
        layout.stepGradients[t] = e;
    }
    carry[0] = previousError;
    carry[1] = previousTarget;

    const v8 anyCounted = counted > zero ? one : zero;
    const v8 m = counted > zero ? counted : one;
    const v8 esrDenominator = sumTarget + splat (loss.epsilon) * m;
    const v8 meanDifference = sumDifference / m;
    const v8 dcDenominator = sumSquare / m + splat (loss.epsilon);
    const v8 laneLoss = anyCounted * (splat (loss.esrWeight) * (sumError / esrDenominator)
                                      + splat (loss.dcWeight) * (meanDifference * meanDifference / dcDenominator));

    if (args.gradient != nullptr)
    {
        const v8 scale = splat (args.lossScale) * anyCounted;
        const v8 esrFactor = scale * splat (2.0f * loss.esrWeight) / esrDenominator;
        const v8 dcTerm = scale * splat (2.0f * loss.dcWeight) * meanDifference / (m * dcDenominator);
        // The next window's first error is a constant here; a warm-up step still enters
        // the first counted error through the emphasis.
        v8 nextError = zero;
        for (int t = steps - 1; t >= 0; --t)
        {
            const v8 mt = countedAt (t);
            const v8 e = mt * layout.stepGradients[t];
            layout.stepGradients[t] = esrFactor * (e - emphasis * nextError) + mt * dcTerm;
            nextError = e;
        }
    }
    return laneLoss;
}

constexpr int tileSteps = 16;

// Recurrent weight gradients: the sum over a tile of steps of dz_t (x) h_(t-1), the tile
// held compactly (dz rows, then h) so that it stays in cache.
void accumulateRecurrent (v8* gRecurrent, const v8* tile, int count)
{
    for (int row = 0; row < rows; row += 2)
    {
        for (int k = 0; k < units; k += 4)
        {
            v8* a0 = gRecurrent + row * units + k;
            v8* a1 = a0 + units;
            v8 a00 = a0[0], a01 = a0[1], a02 = a0[2], a03 = a0[3];
            v8 a10 = a1[0], a11 = a1[1], a12 = a1[2], a13 = a1[3];
            for (int s = 0; s < count; ++s)
            {
                const v8* dz = tile + s * 200;
                const v8* h = dz + rows + k;
                const v8 d0 = dz[row], d1 = dz[row + 1];
                a00 += d0 * h[0]; a01 += d0 * h[1]; a02 += d0 * h[2]; a03 += d0 * h[3];
                a10 += d1 * h[0]; a11 += d1 * h[1]; a12 += d1 * h[2]; a13 += d1 * h[3];
            }
            a0[0] = a00; a0[1] = a01; a0[2] = a02; a0[3] = a03;
            a1[0] = a10; a1[1] = a11; a1[2] = a12; a1[3] = a13;
        }
    }
}

void backward (const KernelArgs& args, const Layout& layout)
{
    const float* params = args.params;
    const float* u = params + parameter::recurrentWeights;
    const float* dense = params + parameter::denseWeights;
    v8* g = layout.laneGradients;
    v8* gInput = g + parameter::inputWeights;
    v8* gRecurrent = g + parameter::recurrentWeights;
    v8* gBias = g + parameter::bias;
    v8* gDense = g + parameter::denseWeights;
    v8* gDenseBias = g + parameter::denseBias;

    v8 dh[units], dc[units];
    for (int j = 0; j < units; ++j)
        dh[j] = dc[j] = splat (0.0f);

    int tileCount = 0;
    for (int t = args.steps; t >= 1; --t)
    {
        v8* current = layout.records + t * recordVectors;
        const v8* previous = current - recordVectors;
        const v8 dy = layout.stepGradients[t - 1];
        const v8 x = current[rX];
        v8* dz = layout.tile + tileCount * 200;

        *gDenseBias += dy;
        for (int j = 0; j < units; ++j)
        {
            const v8 h = current[rH + j];
            gDense[j] += dy * h;

            const v8 dhj = dh[j] + splat (dense[j]) * dy;
            const v8 i = current[rAct + j], f = current[rAct + units + j];
            const v8 gg = current[rAct + 2 * units + j], o = current[rAct + 3 * units + j];
            const v8 dcj = dc[j] + dhj * o * current[rDTanhC + j];

            dz[j] = dcj * gg * current[rDact + j];
            dz[units + j] = dcj * previous[rC + j] * current[rDact + units + j];
            dz[2 * units + j] = dcj * i * current[rDact + 2 * units + j];
            dz[3 * units + j] = dhj * current[rTanhC + j] * current[rDact + 3 * units + j];
            dz[rows + j] = previous[rH + j];
            dc[j] = dcj * f;
        }

        for (int row = 0; row < rows; ++row)
        {
            gInput[row] += dz[row] * x;
            gBias[row] += dz[row];
        }

        // dh of the previous step: U^T dz.
        for (int kb = 0; kb < units / 8; ++kb)
        {
            v8 sum[8];
            for (int j = 0; j < 8; ++j)
                sum[j] = splat (0.0f);
            for (int row = 0; row < rows; ++row)
            {
                const v8 d = dz[row];
                const float* w = u + row * units + kb * 8;
                for (int j = 0; j < 8; ++j)
                    sum[j] += splat (w[j]) * d;
            }
            for (int j = 0; j < 8; ++j)
                dh[kb * 8 + j] = sum[j];
        }

        if (++tileCount == tileSteps || t == 1)
        {
            accumulateRecurrent (gRecurrent, layout.tile, tileCount);
            tileCount = 0;
        }
    }
}
} // namespace

double runWindow (const KernelArgs& args)
{
    const Layout layout = layoutOf (args.workspace, args.maxSteps);
    packRecurrent (args.params, layout.packedRecurrent);

    for (int t = 0; t < args.steps; ++t)
        __builtin_memcpy (&layout.records[(t + 1) * recordVectors + rX], args.input + t * 8, sizeof (v8));

    for (int t = 0; t < args.steps; ++t)
        forwardStep (args.params, layout.packedRecurrent, layout.records + t * recordVectors,
                     layout.records + (t + 1) * recordVectors);

    if (args.output != nullptr)
        for (int t = 0; t < args.steps; ++t)
            __builtin_memcpy (args.output + t * 8, &layout.records[(t + 1) * recordVectors + rY], sizeof (v8));

    double total = 0.0;
    if (args.target != nullptr)
    {
        const v8 laneLoss = windowLoss (args, layout);
        if (args.laneLoss != nullptr)
            __builtin_memcpy (args.laneLoss, &laneLoss, sizeof (v8));
        total = double (laneSum (laneLoss * splat (args.lossScale)));

        bool anyCounted = false;
        for (int lane = 0; lane < 8; ++lane)
            anyCounted = anyCounted || args.maskedSteps[lane] < args.steps;
        if (args.gradient != nullptr && anyCounted)
        {
            for (int p = 0; p < parameter::count; ++p)
                layout.laneGradients[p] = splat (0.0f);
            backward (args, layout);
            for (int p = 0; p < parameter::count; ++p)
                args.gradient[p] += laneSum (layout.laneGradients[p]);
        }
    }

    // The state at the window's end becomes the next window's starting state.
    v8* first = layout.records;
    const v8* last = layout.records + args.steps * recordVectors;
    for (int j = 0; j < units; ++j)
    {
        first[rH + j] = last[rH + j];
        first[rC + j] = last[rC + j];
    }
    return total;
}

void activations (const float* z, float* sigmoidOut, float* tanhOut)
{
    v8 value;
    __builtin_memcpy (&value, z, sizeof (value));
    const v8 s = sigmoid (value).value, t = tanhApprox (value).value;
    __builtin_memcpy (sigmoidOut, &s, sizeof (s));
    __builtin_memcpy (tanhOut, &t, sizeof (t));
}
} // namespace NB_KERNEL_NAMESPACE
} // namespace networkbank
