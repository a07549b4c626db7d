#include "TrainerKernels.h"

#include <cstring>

namespace networkbank
{
namespace
{
bool hasAvx2() { return __builtin_cpu_supports ("avx2"); }
} // namespace

KernelFunction selectKernel (bool allowWideVectors)
{
    return allowWideVectors && hasAvx2() ? &kernels_avx2::runWindow : &kernels_baseline::runWindow;
}

void resetChunkState (float* base, int maxSteps)
{
    std::memset (base + workspace::carry, 0, 16 * sizeof (float));
    float* first = base + workspace::records (maxSteps);
    std::memset (first + record::cell * chunkLanes, 0, 40 * chunkLanes * sizeof (float));
    std::memset (first + record::hidden * chunkLanes, 0, 40 * chunkLanes * sizeof (float));
}

void trainerActivations (const float* z, float* sigmoid, float* tanh, bool wideVectors)
{
    if (wideVectors && hasAvx2())
        kernels_avx2::activations (z, sigmoid, tanh);
    else
        kernels_baseline::activations (z, sigmoid, tanh);
}
} // namespace networkbank
