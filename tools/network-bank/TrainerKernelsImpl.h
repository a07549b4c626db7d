// The body of the trainer's kernels, included by TrainerKernelsAvx512.cpp,
// TrainerKernelsAvx2.cpp and TrainerKernelsBaseline.cpp with NB_KERNEL_NAMESPACE and
// NB_KERNEL_LANES set. It uses no inline functions from other headers (only intrinsics
// and its own internal functions), so nothing compiled for a wider instruction set can
// be picked by the linker for another build.

#include "TrainerKernels.h"

#include <immintrin.h>

namespace networkbank
{
namespace NB_KERNEL_NAMESPACE
{
namespace
{
constexpr int lanes = NB_KERNEL_LANES;
typedef float vec __attribute__ ((vector_size (4 * NB_KERNEL_LANES)));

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

inline vec splat (float v) { return vec {} + v; }

// The processor's reciprocal-square-root estimate, as the engine's four-lane rsqrtps
// gives it: taken eight lanes at a time where AVX is there (AVX-512's own estimate is a
// different one), four at a time otherwise.
inline vec reciprocalSqrtEstimate (vec a)
{
#ifdef __AVX__
    __m256 parts[lanes / 8];
    __builtin_memcpy (parts, &a, sizeof (a));
    for (auto& part : parts)
        part = _mm256_rsqrt_ps (part);
#else
    __m128 parts[lanes / 4];
    __builtin_memcpy (parts, &a, sizeof (a));
    for (auto& part : parts)
        part = _mm_rsqrt_ps (part);
#endif
    vec r;
    __builtin_memcpy (&r, parts, sizeof (r));
    return r;
}

// The engine's formulas, operation for operation (engine/Activations.h): the gate sum
// clamped, the odd polynomial, the refined reciprocal square root.
inline vec clampSum (vec z, float limit)
{
    const vec upper = splat (limit), lower = splat (-limit);
    z = z < upper ? z : upper;
    return z > lower ? z : lower;
}

inline vec refinedReciprocalSqrt (vec a)
{
    const vec r = reciprocalSqrtEstimate (a);
    const vec arr = (a * r) * r;
    return (splat (0.5f) * r) * (splat (3.0f) - arr);
}

struct Activation
{
    vec value, derivative;
};

// value = 0.5 + 0.5 p / sqrt(1 + p^2); derivative = 0.5 p'(z) / (1 + p^2)^1.5.
inline Activation sigmoid (vec z)
{
    constexpr float p0 = 0.5f, p1 = 0.020850368f, p2 = 0.0002551745f, p3 = 1.9080537e-06f;
    z = clampSum (z, 3000.0f);
    const vec s = z * z;
    vec poly = splat (p3) * s + splat (p2);
    poly = poly * s + splat (p1);
    poly = poly * s + splat (p0);
    const vec p = z * poly;
    const vec r = refinedReciprocalSqrt (p * p + splat (1.0f));
    const vec half = splat (0.5f);
    const vec slope = ((splat (7.0f * p3) * s + splat (5.0f * p2)) * s + splat (3.0f * p1)) * s + splat (p0);
    return { half + (half * p) * r, half * slope * r * r * r };
}

// value = q / sqrt(1 + q^2); derivative = q'(z) / (1 + q^2)^1.5.
inline Activation tanhApprox (vec z)
{
    constexpr float q0 = 1.0f, q1 = 0.16676994f, q2 = 0.008181999f, q3 = 0.00024315329f;
    z = clampSum (z, 1500.0f);
    const vec s = z * z;
    vec poly = splat (q3) * s + splat (q2);
    poly = poly * s + splat (q1);
    poly = poly * s + splat (q0);
    const vec q = z * poly;
    const vec r = refinedReciprocalSqrt (q * q + splat (1.0f));
    const vec slope = ((splat (7.0f * q3) * s + splat (5.0f * q2)) * s + splat (3.0f * q1)) * s + splat (q0);
    return { q * r, slope * r * r * r };
}

inline float laneSum (vec v)
{
    float sum = 0.0f;
    for (int lane = 0; lane < lanes; ++lane)
        sum += v[lane];
    return sum;
}

struct Layout
{
    float* packedRecurrent;
    float* carry;
    vec* laneGradients;
    vec* tile;
    vec* stepGradients;
    vec* records;
    long ring;

    // The record of the state after step n since the last clear.
    vec* recordAfter (long n) const { return records + (n % ring) * recordVectors; }
};

Layout layoutOf (float* base, int maxSteps)
{
    const size_t tile = workspace::laneGradients + size_t (parameter::count) * lanes;
    const size_t steps = tile + size_t (16 * 200) * lanes;
    return { base + workspace::packedRecurrent, base + workspace::carry,
             reinterpret_cast<vec*> (base + workspace::laneGradients), reinterpret_cast<vec*> (base + tile),
             reinterpret_cast<vec*> (base + steps), reinterpret_cast<vec*> (base + steps + size_t (maxSteps) * lanes),
             long (maxSteps) + 1 };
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

void forwardStep (const float* params, const float* packed, const vec* previous, vec* current)
{
    const vec x = current[rX];
    const float* inputWeights = params + parameter::inputWeights;
    const float* bias = params + parameter::bias;

    for (int block = 0; block < gateBlocks; ++block)
    {
        vec sum[8];
        for (int j = 0; j < 8; ++j)
            sum[j] = splat (bias[block * 8 + j]) + splat (inputWeights[block * 8 + j]) * x;

        const float* u = packed + block * units * 8;
        for (int k = 0; k < units; ++k)
        {
            const vec hk = previous[rH + k];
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
    vec y = splat (params[parameter::denseBias]) + x;
    for (int j = 0; j < units; ++j)
    {
        const vec i = current[rAct + j], f = current[rAct + units + j];
        const vec g = current[rAct + 2 * units + j], o = current[rAct + 3 * units + j];
        const vec c = f * previous[rC + j] + i * g;
        const Activation t = tanhApprox (c);
        current[rC + j] = c;
        current[rTanhC + j] = t.value;
        current[rDTanhC + j] = t.derivative;
        const vec h = o * t.value;
        current[rH + j] = h;
        y += splat (dense[j]) * h;
    }
    current[rY] = y;
}

// Each lane's first counted step (the end of its warm-up), and whether step t counts.
vec firstCountedSteps (const KernelArgs& args)
{
    vec first;
    for (int lane = 0; lane < lanes; ++lane)
        first[lane] = float (args.maskedSteps[lane]);
    return first;
}

inline vec countedAt (int t, vec firstCounted)
{
    return splat (float (t)) >= firstCounted ? splat (1.0f) : splat (0.0f);
}

struct WindowLoss
{
    vec perLane;
    vec carriedError;   // d loss / d (the previous window's last output), scaled by lossScale
};

// Loss of the window per lane, and d loss / d output of every step into dy (already
// scaled by lossScale). Each lane leaves its own number of leading steps out (its warm-up).
WindowLoss windowLoss (const KernelArgs& args, const Layout& layout, vec* dy)
{
    const LossSettings& loss = args.loss;
    vec* carry = reinterpret_cast<vec*> (layout.carry);
    vec previousError = carry[0], previousTarget = carry[1];
    vec sumError = splat (0.0f), sumTarget = splat (0.0f), sumDifference = splat (0.0f), sumSquare = splat (0.0f);
    vec counted = splat (0.0f);
    const vec emphasis = splat (loss.emphasis);
    const vec zero = splat (0.0f), one = splat (1.0f);
    const int steps = args.steps;

    const vec firstCounted = firstCountedSteps (args);

    // First pass: the sums, with the emphasised error kept in the step gradients.
    for (int t = 0; t < steps; ++t)
    {
        const vec y = *reinterpret_cast<const vec*> (args.target + t * lanes);
        const vec d = layout.recordAfter (args.firstStep + t + 1)[rY] - y;
        const vec e = d - emphasis * previousError;
        const vec p = y - emphasis * previousTarget;
        previousError = d;
        previousTarget = y;
        const vec m = countedAt (t, firstCounted);
        sumError += m * e * e;
        sumTarget += m * p * p;
        sumDifference += m * d;
        sumSquare += m * y * y;
        counted += m;
        dy[t] = e;
    }
    carry[0] = previousError;
    carry[1] = previousTarget;

    const vec anyCounted = counted > zero ? one : zero;
    const vec m = counted > zero ? counted : one;
    const vec esrDenominator = sumTarget + splat (loss.epsilon) * m;
    const vec meanDifference = sumDifference / m;
    const vec dcDenominator = sumSquare / m + splat (loss.epsilon);
    const vec laneLoss = anyCounted * (splat (loss.esrWeight) * (sumError / esrDenominator)
                                      + splat (loss.dcWeight) * (meanDifference * meanDifference / dcDenominator));

    vec carriedError = zero;
    if (args.gradient != nullptr)
    {
        const vec scale = splat (args.lossScale) * anyCounted;
        const vec esrFactor = scale * splat (2.0f * loss.esrWeight) / esrDenominator;
        const vec dcTerm = scale * splat (2.0f * loss.dcWeight) * meanDifference / (m * dcDenominator);
        // The next window's first error is a constant here; a warm-up step still enters
        // the first counted error through the emphasis.
        vec nextError = zero;
        for (int t = steps - 1; t >= 0; --t)
        {
            const vec mt = countedAt (t, firstCounted);
            const vec e = mt * dy[t];
            dy[t] = esrFactor * (e - emphasis * nextError) + mt * dcTerm;
            nextError = e;
        }
        carriedError = -(esrFactor * emphasis * nextError);
    }
    return { laneLoss, carriedError };
}

// The detector hint's readout of the cells of a step record.
inline vec hintReadout (const float* params, const vec* current)
{
    const float* readout = params + parameter::hintReadout;
    vec sum = splat (params[parameter::hintBias]);
    for (int j = 0; j < units; ++j)
        sum += splat (readout[j]) * current[rC + j];
    return sum;
}

// The detector hint's share of each lane's loss, and d loss / d readout per unit of its
// difference from the hint at a counted step (scaled by lossScale).
struct HintTerm
{
    vec perLane, factor;
};

HintTerm hintTerm (const KernelArgs& args, const Layout& layout)
{
    const vec zero = splat (0.0f);
    if (args.hint == nullptr)
        return { zero, zero };
    const vec firstCounted = firstCountedSteps (args);
    vec sum = zero, counted = zero;
    for (int t = 0; t < args.steps; ++t)
    {
        const vec a = *reinterpret_cast<const vec*> (args.hint + t * lanes);
        const vec d = hintReadout (args.params, layout.recordAfter (args.firstStep + t + 1)) - a;
        const vec m = countedAt (t, firstCounted);
        sum += m * d * d;
        counted += m;
    }
    const vec anyCounted = counted > zero ? splat (1.0f) : zero;
    const vec m = counted > zero ? counted : splat (1.0f);
    return { anyCounted * splat (args.hintWeight) * sum / m,
             splat (args.lossScale) * anyCounted * splat (2.0f * args.hintWeight) / m };
}

constexpr int tileSteps = 16;

// Recurrent weight gradients: the sum over a tile of steps of dz_t (x) h_(t-1), the tile
// held compactly (dz rows, then h) so that it stays in cache.
void accumulateRecurrent (vec* gRecurrent, const vec* tile, int count)
{
    for (int row = 0; row < rows; row += 2)
    {
        for (int k = 0; k < units; k += 4)
        {
            vec* a0 = gRecurrent + row * units + k;
            vec* a1 = a0 + units;
            vec a00 = a0[0], a01 = a0[1], a02 = a0[2], a03 = a0[3];
            vec a10 = a1[0], a11 = a1[1], a12 = a1[2], a13 = a1[3];
            for (int s = 0; s < count; ++s)
            {
                const vec* dz = tile + s * 200;
                const vec* h = dz + rows + k;
                const vec d0 = dz[row], d1 = dz[row + 1];
                a00 += d0 * h[0]; a01 += d0 * h[1]; a02 += d0 * h[2]; a03 += d0 * h[3];
                a10 += d1 * h[0]; a11 += d1 * h[1]; a12 += d1 * h[2]; a13 += d1 * h[3];
            }
            a0[0] = a00; a0[1] = a01; a0[2] = a02; a0[3] = a03;
            a1[0] = a10; a1[1] = a11; a1[2] = a12; a1[3] = a13;
        }
    }
}

// Backpropagation from the state after step `last` back over `reach` steps, with
// d loss / d output of those steps in the layout's step gradients. The window's own steps
// are the last args.steps of them; the hint holds the cells' readout there.
void backward (const KernelArgs& args, const Layout& layout, long last, int reach, vec hintFactor)
{
    const int earlier = reach - args.steps;
    const vec firstCounted = firstCountedSteps (args);
    const float* readout = args.params + parameter::hintReadout;
    const float* params = args.params;
    const float* u = params + parameter::recurrentWeights;
    const float* dense = params + parameter::denseWeights;
    vec* g = layout.laneGradients;
    vec* gInput = g + parameter::inputWeights;
    vec* gRecurrent = g + parameter::recurrentWeights;
    vec* gBias = g + parameter::bias;
    vec* gDense = g + parameter::denseWeights;
    vec* gDenseBias = g + parameter::denseBias;
    vec* gReadout = g + parameter::hintReadout;
    vec* gReadoutBias = g + parameter::hintBias;

    vec dh[units], dc[units];
    for (int j = 0; j < units; ++j)
        dh[j] = dc[j] = splat (0.0f);

    int tileCount = 0;
    for (int t = reach; t >= 1; --t)
    {
        const long n = last - reach + t;
        const vec* current = layout.recordAfter (n);
        const vec* previous = layout.recordAfter (n - 1);
        const vec dy = layout.stepGradients[t - 1];
        const vec x = current[rX];
        vec* dz = layout.tile + tileCount * 200;

        // d loss / d readout of the hint at this step (zero outside the window's counted steps).
        vec dHint = splat (0.0f);
        if (args.hint != nullptr && t > earlier)
        {
            const int step = t - 1 - earlier;
            const vec a = *reinterpret_cast<const vec*> (args.hint + step * lanes);
            dHint = hintFactor * countedAt (step, firstCounted) * (hintReadout (params, current) - a);
            *gReadoutBias += dHint;
        }

        *gDenseBias += dy;
        for (int j = 0; j < units; ++j)
        {
            const vec h = current[rH + j];
            gDense[j] += dy * h;

            const vec dhj = dh[j] + splat (dense[j]) * dy;
            const vec i = current[rAct + j], f = current[rAct + units + j];
            const vec gg = current[rAct + 2 * units + j], o = current[rAct + 3 * units + j];
            const vec dcj = dc[j] + dhj * o * current[rDTanhC + j] + splat (readout[j]) * dHint;
            gReadout[j] += dHint * current[rC + j];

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
            vec sum[8];
            for (int j = 0; j < 8; ++j)
                sum[j] = splat (0.0f);
            for (int row = 0; row < rows; ++row)
            {
                const vec d = dz[row];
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
    const long first = args.firstStep, last = args.firstStep + args.steps;

    for (int t = 0; t < args.steps; ++t)
        __builtin_memcpy (&layout.recordAfter (first + t + 1)[rX], args.input + t * lanes, sizeof (vec));

    for (long n = first + 1; n <= last; ++n)
        forwardStep (args.params, layout.packedRecurrent, layout.recordAfter (n - 1), layout.recordAfter (n));

    if (args.output != nullptr)
        for (int t = 0; t < args.steps; ++t)
            __builtin_memcpy (args.output + t * lanes, &layout.recordAfter (first + t + 1)[rY], sizeof (vec));

    if (args.target == nullptr)
        return 0.0;

    // Earlier windows' steps within the reach come first in the step gradients; their own
    // losses were backpropagated with their windows, so only the emphasis carried into
    // this window's first error reaches them.
    // Written out rather than std::min/std::max: no inline functions from other headers here.
    const long wanted = args.reach > args.steps ? args.reach : args.steps;
    const int reach = int (wanted < last ? wanted : last);
    const int earlier = reach - args.steps;
    const WindowLoss loss = windowLoss (args, layout, layout.stepGradients + earlier);
    const HintTerm hint = hintTerm (args, layout);
    const vec laneLoss = loss.perLane + hint.perLane;
    if (args.laneLoss != nullptr)
        __builtin_memcpy (args.laneLoss, &laneLoss, sizeof (vec));
    const double total = double (laneSum (laneLoss * splat (args.lossScale)));

    bool anyCounted = false;
    for (int lane = 0; lane < lanes; ++lane)
        anyCounted = anyCounted || args.maskedSteps[lane] < args.steps;
    if (args.gradient != nullptr && anyCounted)
    {
        for (int t = 0; t < earlier; ++t)
            layout.stepGradients[t] = splat (0.0f);
        if (earlier > 0)
            layout.stepGradients[earlier - 1] = loss.carriedError;
        for (int p = 0; p < parameter::count; ++p)
            layout.laneGradients[p] = splat (0.0f);
        backward (args, layout, last, reach, hint.factor);
        for (int p = 0; p < parameter::count; ++p)
            args.gradient[p] += laneSum (layout.laneGradients[p]);
    }
    return total;
}

void activations (const float* z, float* sigmoidOut, float* tanhOut)
{
    vec value;
    __builtin_memcpy (&value, z, sizeof (value));
    const vec s = sigmoid (value).value, t = tanhApprox (value).value;
    __builtin_memcpy (sigmoidOut, &s, sizeof (s));
    __builtin_memcpy (tanhOut, &t, sizeof (t));
}
} // namespace NB_KERNEL_NAMESPACE
} // namespace networkbank
