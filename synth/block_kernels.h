#pragma once

#include <cstdint>
#include <vector>

#include "synth/full_turn.h"

// Values of the noise generator (0 to 32767) that a scan looks for:
// v <= low, middleLow <= v <= middleLow + middleSpan, or v >= high.
struct RandomWindow {
    std::uint32_t low;
    std::uint32_t middleLow;
    std::uint32_t middleSpan;
    std::uint32_t high;
};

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
    // The same for tame lanes only (tamePhase and tamePhaseStep hold for
    // every lane): their phases never leave one turn, which allows a
    // shorter chain of operations per sample.
    void (*advanceTamePhases)(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                              float* history);
    // The same with a step per sample: step[n * lanes + l].
    void (*advancePhasesVarying)(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                                 float* history);
    // And for tame lanes with a step per sample.
    void (*advanceTamePhasesVarying)(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                                     float* history);
    // A harmonic's phase step for each sample's frequency factor:
    // steps[i] = (single(harmonicBase * factor[i]) * T) / 44100, where
    // harmonicBase is k times the base frequency. True when every step is
    // tame (tamePhaseStep).
    bool (*phaseSteps)(double* steps, const float* factor, double harmonicBase, std::uint32_t count);
    // out[c * rows + r] = matrix[r * stride + c] for c < columns (a multiple
    // of 8): turns the phases of a sample per row into a row per harmonic.
    void (*transpose)(const float* matrix, std::uint32_t rows, std::uint32_t stride, std::uint32_t columns,
                      float* out);
    // sum[i] = single(amplitude * single(sin(phase[i])) + sum[i]).
    // `withinTurn`: the caller knows that every phase lies in [0, T), which
    // spares the kernel a look for the others.
    void (*addSineHarmonic)(float* sum, const float* phase, float amplitude, std::uint32_t count,
                            bool withinTurn);
    // The same for the saw (8), triangle (9) and square (10) waveforms.
    void (*addWaveHarmonic)(std::uint32_t typeCode, float* sum, const float* phase, float amplitude,
                            std::uint32_t count, bool withinTurn);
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
    // Steps the noise generator's state (state = state * 214013 + 2531011)
    // until its value (bits 16 to 30) lies in the window; returns how many
    // steps that took, the state left at the last one.
    std::uint32_t (*scanRandom)(std::uint32_t& state, const RandomWindow& window);
    // pcm[i]: the low 16 bits of mix[i] * 32767 * masterVolume / 255
    // truncated toward zero (NaN and values out of the 32-bit range give
    // -2147483648).
    void (*convertMix)(std::int16_t* pcm, const float* mix, std::uint8_t masterVolume, std::uint32_t count);
};

// A phase within one turn, [0, T).
inline bool tamePhase(float phase)
{
    return phase >= 0.0f && static_cast<double>(phase) < fullTurn;
}

// A step that keeps a phase within one turn sample after sample: 0, or
// between 2^-100 (so that no sum is smaller than single precision's normal
// numbers) and a hair below one turn (so that no sum reaches two turns and
// the wrap is one exact subtraction).
inline bool tamePhaseStep(double step)
{
    return step == 0.0 || (step >= 0x1p-100 && step <= fullTurn - 0x1p-19);
}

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
// Every table this machine runs, plain first (for comparing them).
std::vector<const BlockKernels*> runnableBlockKernels();

// The tables, defined in their own files.
extern const BlockKernels plainKernels;
extern const BlockKernels genericKernels;
#if defined(__x86_64__) || defined(_M_X64)
extern const BlockKernels avx2Kernels;
extern const BlockKernels avx512Kernels;
#endif
