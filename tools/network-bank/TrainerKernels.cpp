/*
 * Picks the build of the window arithmetic at run time from the processor's features, and zeroes
 * the state a chunk's first window starts from.
 */
#include "TrainerKernels.h"

#include <cstring>

namespace networkbank
{
KernelList availableKernels()
{
    KernelList list;
    if (__builtin_cpu_supports ("avx512f"))
        list.kernels[list.count++] = { "AVX-512", 16, &kernels_avx512::runWindow, &kernels_avx512::activations };
    if (__builtin_cpu_supports ("avx2"))
        list.kernels[list.count++] = { "AVX2", 8, &kernels_avx2::runWindow, &kernels_avx2::activations };
    // Added without a check, so the list is never empty and selectKernel() can index its last
    // entry.
    list.kernels[list.count++] = { "baseline", 8, &kernels_baseline::runWindow, &kernels_baseline::activations };
    return list;
}

Kernel selectKernel (int maxLanes)
{
    const KernelList list = availableKernels();
    // Widest first, so the first fit wins: a limit of 8 passes over AVX-512's 16 lanes.
    for (int i = 0; i < list.count; ++i)
        if (list.kernels[i].lanes <= maxLanes)
            return list.kernels[i];
    return list.kernels[list.count - 1];
}

void resetChunkState (float* base, int maxSteps, int lanes)
{
    std::memset (base + workspace::carry, 0, 2 * size_t (lanes) * sizeof (float));
    // Only record 0 is cleared, so the next window must run with firstStep 0 and the same maxSteps
    // and lanes, which set this offset.
    float* first = base + workspace::records (maxSteps, lanes);
    std::memset (first + size_t (record::cell) * size_t (lanes), 0, 40 * size_t (lanes) * sizeof (float));
    std::memset (first + size_t (record::hidden) * size_t (lanes), 0, 40 * size_t (lanes) * sizeof (float));
}
} // namespace networkbank
