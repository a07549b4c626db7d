// The trainer's kernels for any x86-64 processor (eight lanes as two four-lane halves).
#define NB_KERNEL_NAMESPACE kernels_baseline
#define NB_KERNEL_LANES 8
#include "TrainerKernelsImpl.h"
