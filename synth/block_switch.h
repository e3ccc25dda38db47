#pragma once

// VORNEL_BLOCK_RENDERING: 1 (the default) builds block rendering, the fast
// path; 0 leaves it out, so that only the sample-by-sample path remains:
// the same samples, a fraction of the code and of the speed. The size-first
// players build with 0 (CMake option VORNEL_TINY).
#ifndef VORNEL_BLOCK_RENDERING
#define VORNEL_BLOCK_RENDERING 1
#endif

// VORNEL_STEREO: 1 builds the stereo rendering beside the mono one (the
// left and right sides that the pan angle places each channel in). It comes
// with the block rendering: the size-first players, which play the mono
// output, carry neither.
#ifndef VORNEL_STEREO
#define VORNEL_STEREO VORNEL_BLOCK_RENDERING
#endif
