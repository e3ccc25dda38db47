// The block kernels for x86-64 machines with AVX512: 8 doubles a vector.
#define VORNEL_KERNEL_WIDTH 8
#define VORNEL_KERNEL_NAME avx512Kernels
#define VORNEL_KERNEL_LABEL "avx512"
#include "synth/block_kernels_simd.h"
