#pragma once

// The trainer's arithmetic for one chunk of eight sequences, vectorised across the chunk
// (one sequence per lane): forward steps with the engine's sigmoid and tanh
// approximations, the loss of one truncated window, and backpropagation through it.
// Compiled once for AVX2 and once for the x86-64 baseline; selectKernel() picks the one
// the processor runs. Both give identical numbers.

#include <cstddef>

namespace networkbank
{
constexpr int chunkLanes = 8;

// Flat parameter vector; gate rows in the network file's order i, f, g, o.
namespace parameter
{
constexpr int inputWeights = 0;             // 160
constexpr int recurrentWeights = 160;       // 160 x 40, row-major
constexpr int bias = 6560;                  // 160 (the two file biases summed)
constexpr int denseWeights = 6720;          // 40
constexpr int denseBias = 6760;             // 1
constexpr int count = 6761;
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
    const float* params = nullptr;   // parameter::count floats
    float* workspace = nullptr;      // workspaceFloats (maxSteps) floats, 32-byte aligned
    const float* input = nullptr;    // steps x 8, lane-interleaved
    const float* target = nullptr;   // steps x 8, or null for forward only
    float* output = nullptr;         // steps x 8, or null
    int maxSteps = 0;                // the workspace's capacity in steps
    int steps = 0;                   // at most maxSteps
    int maskedSteps[chunkLanes] {};  // each lane's leading steps left out of the loss (warm-up)
    float lossScale = 1.0f;          // weight of each lane's loss
    float* gradient = nullptr;       // parameter::count floats added to; null: no backward pass
    float* laneLoss = nullptr;       // 8 floats: each lane's unscaled loss, or null
    LossSettings loss;
};

// Workspace layout, in floats: the packed recurrent weights, the loss carry, per-lane
// gradient sums, a tile of recent steps for the recurrent gradients, d loss / d output
// per step, then one record per step (record 0 holds
// the state carried in from the previous window).
namespace workspace
{
constexpr size_t packedRecurrent = 0;                       // 6400
constexpr size_t carry = 6400;                              // previous error and target, 16
constexpr size_t laneGradients = 6416;
constexpr size_t gradientTile = laneGradients + size_t (parameter::count) * chunkLanes; // 16 steps of dz and h
constexpr size_t stepGradients = gradientTile + size_t (16 * 200) * chunkLanes;
constexpr size_t records (int maxSteps) { return stepGradients + size_t (maxSteps) * chunkLanes; }
constexpr size_t floats (int maxSteps) { return records (maxSteps) + size_t (maxSteps + 1) * size_t (482 * chunkLanes); }
} // namespace workspace

// A step record, in vectors of eight lanes.
namespace record
{
constexpr int input = 0;
constexpr int activation = 1;            // i, f, g, o
constexpr int activationSlope = 161;     // their derivatives; gate-sum gradients after the backward pass
constexpr int cell = 321;
constexpr int cellTanh = 361;
constexpr int cellTanhSlope = 401;
constexpr int hidden = 441;
constexpr int output = 481;
constexpr int vectors = 482;
} // namespace record

using KernelFunction = double (*) (const KernelArgs&);

// Runs one window from the state kept in the workspace and leaves the state at its end
// there. Returns the sum over lanes of lossScale x lane loss (0 without a target).
KernelFunction selectKernel (bool allowWideVectors = true);

// Clears the recurrent state and the loss carry kept in a workspace.
void resetChunkState (float* workspace, int maxSteps);

// The trainer's activations for eight values, for tests against the engine's.
void trainerActivations (const float* z, float* sigmoid, float* tanh, bool wideVectors);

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
