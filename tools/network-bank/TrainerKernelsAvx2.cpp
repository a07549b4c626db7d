// The trainer's kernels built for AVX2 (eight lanes per instruction); compiled with -mavx2.
#define NB_KERNEL_NAMESPACE kernels_avx2
#define NB_KERNEL_LANES 8
#include "TrainerKernelsImpl.h"
