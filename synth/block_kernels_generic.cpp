// The block kernels for any machine: two lanes a vector (SSE2 on x86-64, SIMD128 in WebAssembly, plain code elsewhere).
#define VORNEL_KERNEL_WIDTH 2
#define VORNEL_KERNEL_NAME genericKernels
#define VORNEL_KERNEL_LABEL "generic"
#include "synth/block_kernels_simd.h"
