#pragma once

// VORNEL_BLOCK_RENDERING: 1 (the default) builds block rendering, the fast
// path; 0 leaves it out, so that only the sample-by-sample path remains:
// the same samples, a fraction of the code and of the speed. The size-first
// players build with 0 (CMake option VORNEL_TINY).
#ifndef VORNEL_BLOCK_RENDERING
#define VORNEL_BLOCK_RENDERING 1
#endif
