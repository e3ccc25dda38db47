#pragma once

#include <cstdint>

// The inner loops of block rendering: each works on whole blocks of samples
// and performs exactly the arithmetic that the per-sample `sample` path
// performs, step for step, so that both give the same bits. Each kernel has
// a plain version (block_kernels_plain.cpp, the readable reference) and
// vector versions for the instruction sets a machine may offer; one table is
// chosen at run time, and tests hold every table to the plain one.
struct BlockKernels {
    const char* name;

    // phase[l] of `lanes` harmonics advanced by a constant step[l] per sample
    // for `count` samples: p = single(phase + step), less one full turn once
    // it reaches a full turn. The phase after sample n goes to
    // history[n * lanes + l]; phase[] ends as after the last sample.
    // `lanes` is a multiple of laneMultiple.
    void (*advancePhases)(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                          float* history);
    // The same with a step per sample: step[n * lanes + l].
    void (*advancePhasesVarying)(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                                 float* history);
    // sum[i] = single(amplitude * single(sin(phase[i])) + sum[i]).
    void (*addSineHarmonic)(float* sum, const float* phase, float amplitude, std::uint32_t count);
    // The same for the saw (8), triangle (9) and square (10) waveforms.
    void (*addWaveHarmonic)(std::uint32_t typeCode, float* sum, const float* phase, float amplitude,
                            std::uint32_t count);
    // out[i] = single(a[i] * b[i]), the product in double precision.
    void (*multiply)(float* out, const float* a, const float* b, std::uint32_t count);
    // out[i] = single(a[i] * factor).
    void (*multiplyBy)(float* out, const float* a, float factor, std::uint32_t count);
    // sum[i] = single(a[i] + sum[i]).
    void (*addInto)(float* sum, const float* a, std::uint32_t count);
    // mix[i] = single(mix[i] + s[i] * volume[i]).
    void (*mixVoice)(float* mix, const float* s, const float* volume, std::uint32_t count);
    // mix[i] = single(mix[i] + term[i]).
    void (*mixTerm)(float* mix, const float* term, std::uint32_t count);
    // A fading release voice: with g = single((fadeRemaining - i) / 500),
    // term[i] = single(single(r[i] * g * volume) * g).
    void (*releaseTerms)(float* term, const float* r, float volume, std::int32_t fadeRemaining,
                         std::uint32_t count);
    // pcm[i]: the low 16 bits of mix[i] * 32767 * masterVolume / 255
    // truncated toward zero (NaN and values out of the 32-bit range give
    // -2147483648).
    void (*convertMix)(std::int16_t* pcm, const float* mix, std::uint8_t masterVolume, std::uint32_t count);
};

// Lanes handed to advancePhases come in multiples of this.
inline constexpr std::uint32_t laneMultiple = 16;

// The kernels of this machine: the fastest table it runs. The environment
// variable VORNEL_KERNELS (plain, generic, avx2, avx512) picks another, for
// comparisons.
const BlockKernels& blockKernels();
// From now on blockKernels() gives this table (tests and benchmarks compare
// the tables; set it while nothing renders).
void useBlockKernels(const BlockKernels& kernels);
// A table by name, or null when this machine cannot run it.
const BlockKernels* blockKernelsNamed(const char* name);

// The tables, defined in their own files.
extern const BlockKernels plainKernels;
extern const BlockKernels genericKernels;
#if defined(__x86_64__) || defined(_M_X64)
extern const BlockKernels avx2Kernels;
extern const BlockKernels avx512Kernels;
#endif
