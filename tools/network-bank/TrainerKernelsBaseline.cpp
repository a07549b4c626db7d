// The trainer's kernels for any x86-64 processor (two four-lane halves per operation).
#define NB_KERNEL_NAMESPACE kernels_baseline
#include "TrainerKernelsImpl.h"
