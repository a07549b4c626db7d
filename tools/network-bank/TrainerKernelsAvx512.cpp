// The trainer's kernels built for AVX-512 (sixteen lanes per instruction); compiled with
// -mavx512f.
#define NB_KERNEL_NAMESPACE kernels_avx512
#define NB_KERNEL_LANES 16
#include "TrainerKernelsImpl.h"
