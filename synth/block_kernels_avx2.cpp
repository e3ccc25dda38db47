// The block kernels for x86-64 machines with AVX2: 4 doubles a vector.
#define VORNEL_KERNEL_WIDTH 4
#define VORNEL_KERNEL_NAME avx2Kernels
#define VORNEL_KERNEL_LABEL "avx2"
#include "synth/block_kernels_simd.h"
