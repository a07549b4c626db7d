#pragma once

// The trainer's arithmetic for one chunk of sequences, vectorised across the chunk (one
// sequence per lane): forward steps with the engine's sigmoid and tanh approximations,
// the loss of one truncated window, and backpropagation through it. Built three times:
// sixteen lanes for AVX-512, eight for AVX2, and eight for any x86-64 processor;
// selectKernel() picks the widest this processor runs. Every build computes each lane
// with the same operations, and the two eight-lane builds give identical numbers.

#include <cstddef>

namespace networkbank
{
constexpr int maxChunkLanes = 16;

// Flat parameter vector; gate rows in the network file's order i, f, g, o.
namespace parameter
{
constexpr int inputWeights = 0;             // 160
constexpr int recurrentWeights = 160;       // 160 x 40, row-major
constexpr int bias = 6560;                  // 160 (the two file biases summed)
constexpr int cellInputBias = 6640;         // 40: the g rows of the biases
constexpr int denseWeights = 6720;          // 40
constexpr int denseBias = 6760;             // 1
constexpr int networkCount = 6761;          // the network file's weights end here
// The trainer's own: the detector hint's linear readout of the 40 cells, and its bias.
constexpr int hintReadout = 6761;           // 40
constexpr int hintBias = 6801;              // 1
constexpr int count = 6802;
} // namespace parameter

// Loss of one window: 0.75 x ESR after the pre-emphasis 1 - 0.85 z^-1, plus 0.25 x the DC
// error, each lane normalised by its own target energy.
struct LossSettings
{
    float emphasis = 0.85f;
    float esrWeight = 0.75f;
    float dcWeight = 0.25f;
    float epsilon = 1e-5f;  // per step: windows much quieter than -50 dBFS weigh less
};

struct KernelArgs
{
    const float* params = nullptr;      // parameter::count floats
    float* workspace = nullptr;         // workspace::floats (maxSteps, lanes) floats, 64-byte aligned
    const float* input = nullptr;       // steps x lanes, lane-interleaved, 64-byte aligned
    const float* target = nullptr;      // the same, or null for forward only
    float* output = nullptr;            // the same, or null
    int maxSteps = 0;                   // the workspace's capacity in steps
    int steps = 0;                      // at most maxSteps
    long firstStep = 0;                 // steps run since the state was cleared
    int reach = 0;                      // steps the backward pass reaches back from the window's end,
                                        // at most maxSteps; 0 or less than steps: the window
    int maskedSteps[maxChunkLanes] {};  // each lane's leading steps left out of the loss (warm-up)
    float lossScale = 1.0f;             // weight of each lane's loss
    float* gradient = nullptr;          // parameter::count floats added to; null: no backward pass
    float* laneLoss = nullptr;          // each lane's unscaled loss, or null
    LossSettings loss;
    // A detector hint: a linear readout of the cells is held to these values (steps x lanes,
    // like the target) by hintWeight x the mean squared difference over the counted steps,
    // added to each lane's loss. Null: no hint.
    const float* hint = nullptr;
    float hintWeight = 0.0f;
};

// Workspace layout, in floats: the packed recurrent weights, the loss carry (previous
// error and target), per-lane gradient sums, a tile of 16 recent steps (dz and h) for the
// recurrent gradients, d loss / d output per step, then a ring of maxSteps + 1 step
// records: the state after step n since the last clear is record n mod (maxSteps + 1), so
// record 0 holds the cleared state and the ring keeps the steps a backward pass that
// reaches back over earlier windows needs. Every part starts on 64 bytes.
namespace workspace
{
constexpr size_t packedRecurrent = 0;
constexpr size_t carry = 6400;
constexpr size_t laneGradients = carry + 2 * maxChunkLanes;
constexpr size_t gradientTile (int lanes) { return laneGradients + size_t (parameter::count) * size_t (lanes); }
constexpr size_t stepGradients (int lanes) { return gradientTile (lanes) + size_t (16 * 200) * size_t (lanes); }
constexpr size_t records (int maxSteps, int lanes) { return stepGradients (lanes) + size_t (maxSteps) * size_t (lanes); }
constexpr size_t floats (int maxSteps, int lanes)
{
    return records (maxSteps, lanes) + size_t (maxSteps + 1) * size_t (482) * size_t (lanes);
}
} // namespace workspace

// A step record, in vectors of one chunk's lanes.
namespace record
{
constexpr int input = 0;
constexpr int activation = 1;            // i, f, g, o
constexpr int activationSlope = 161;     // their derivatives
constexpr int cell = 321;
constexpr int cellTanh = 361;
constexpr int cellTanhSlope = 401;
constexpr int hidden = 441;
constexpr int output = 481;
constexpr int vectors = 482;
} // namespace record

struct Kernel
{
    const char* name = "";
    int lanes = 0;
    double (*run) (const KernelArgs&) = nullptr;   // see below
    void (*activations) (const float* z, float* sigmoid, float* tanh) = nullptr; // lanes values, for tests
};

// run: one window from the state kept in the workspace, leaving the state at its end
// there. Returns the sum over lanes of lossScale x lane loss (0 without a target). The
// gradient is that of this window's loss through the last `reach` steps, with the records
// of earlier windows as they were computed then (truncated backpropagation with a reach
// longer than the update interval).

// The widest kernel with at most maxLanes lanes that this processor runs.
Kernel selectKernel (int maxLanes = maxChunkLanes);

// Every kernel this processor runs, widest first.
struct KernelList
{
    Kernel kernels[3];
    int count = 0;
};
KernelList availableKernels();

// Clears the recurrent state and the loss carry kept in a workspace.
void resetChunkState (float* workspace, int maxSteps, int lanes);

namespace kernels_avx512
{
double runWindow (const KernelArgs&);
void activations (const float* z, float* sigmoid, float* tanh);
}
namespace kernels_avx2
{
double runWindow (const KernelArgs&);
void activations (const float* z, float* sigmoid, float* tanh);
}
namespace kernels_baseline
{
double runWindow (const KernelArgs&);
void activations (const float* z, float* sigmoid, float* tanh);
}
} // namespace networkbank
