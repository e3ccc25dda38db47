// The vector block kernels, written once with GCC/Clang vector extensions
// for W doubles (and W floats) per vector, and compiled once per instruction
// set (block_kernels_generic.cpp, _avx2.cpp, _avx512.cpp). Every lane goes
// through the same additions, multiplications, divisions and conversions as
// the plain kernels, so all of them give the same bits; there is no fused
// multiply-add (-ffp-contract=off) and no reordering.
//
// Include this in exactly one file per instruction set, after defining
// VORNEL_KERNEL_WIDTH and VORNEL_KERNEL_NAME.

// Vectors wider than the instruction set are passed between these internal
// functions in memory; GCC warns that this differs from the ABI of a build
// with the wider set, which does not matter for functions of one file.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "synth/block_kernels.h"
#include "synth/full_turn.h"
#include "synth/oscillator.h"
#include "synth/phase_sine.h"
#include "synth/random.h"
#include "synth/sample_rate.h"
#include "synth/waveforms.h"

namespace {

constexpr int W = VORNEL_KERNEL_WIDTH;

typedef double Doubles __attribute__((vector_size(8 * W)));
typedef float Floats __attribute__((vector_size(4 * W)));
typedef std::int32_t Ints __attribute__((vector_size(4 * W)));
typedef std::int16_t Shorts __attribute__((vector_size(2 * W)));
typedef std::int64_t DoubleMask __attribute__((vector_size(8 * W)));
typedef std::uint64_t Bits __attribute__((vector_size(8 * W)));

template <class V, class T>
inline V load(const T* from)
{
    V value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

template <class V, class T>
inline void store(T* to, V value)
{
    std::memcpy(to, &value, sizeof value);
}

// Loads the last `count` (< W) elements, zero-padded, and stores them back.
template <class V, class T>
inline V loadPart(const T* from, std::uint32_t count)
{
    T values[W] = {};
    std::memcpy(values, from, count * sizeof(T));
    return load<V>(values);
}

template <class V, class T>
inline void storePart(T* to, V value, std::uint32_t count)
{
    T values[W];
    store(values, value);
    std::memcpy(to, values, count * sizeof(T));
}

// GCC splits a wide conversion of floats to doubles into halves and joins
// them again; the one instruction that does it whole is asked for by name.
inline Doubles widen(Floats f)
{
#if VORNEL_KERNEL_WIDTH == 8 && defined(__AVX512F__)
    return reinterpret_cast<Doubles>(_mm512_maskz_cvtps_pd(0xFF, reinterpret_cast<__m256>(f)));
#elif VORNEL_KERNEL_WIDTH == 4 && defined(__AVX__)
    return reinterpret_cast<Doubles>(_mm256_cvtps_pd(reinterpret_cast<__m128>(f)));
#else
    return __builtin_convertvector(f, Doubles);
#endif
}
inline Floats narrow(Doubles d) { return __builtin_convertvector(d, Floats); }

inline bool anyLane(DoubleMask mask)
{
    std::int64_t any = 0;
    for (int i = 0; i < W; ++i) {
        any |= mask[i];
    }
    return any != 0;
}

// Whether the top bit of any lane is set: one instruction gathers them
// where the instruction set has one.
inline bool anyTopBit(Bits bits)
{
#if VORNEL_KERNEL_WIDTH == 8 && defined(__AVX512DQ__)
    return _mm512_movepi64_mask(reinterpret_cast<__m512i>(bits)) != 0;
#elif VORNEL_KERNEL_WIDTH == 4 && defined(__AVX__)
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(bits)) != 0;
#elif VORNEL_KERNEL_WIDTH == 2 && defined(__SSE2__)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(bits)) != 0;
#elif VORNEL_KERNEL_WIDTH == 2 && defined(__wasm_simd128__)
    return wasm_i64x2_bitmask(reinterpret_cast<v128_t>(bits)) != 0;
#else
    std::uint64_t any = 0;
    for (int i = 0; i < W; ++i) {
        any |= bits[i];
    }
    return (any >> 63) != 0;
#endif
}

// Runs body(index, lanes) over count elements, the last vector padded.
template <class Body>
inline void forEachVector(std::uint32_t count, Body body)
{
    std::uint32_t i = 0;
    for (; i + W <= count; i += W) {
        body(i, static_cast<std::uint32_t>(W));
    }
    if (i < count) {
        body(i, count - i);
    }
}

template <class V, class T>
inline V loadSome(const T* from, std::uint32_t lanes)
{
    return lanes == W ? load<V>(from) : loadPart<V>(from, lanes);
}

template <class V, class T>
inline void storeSome(T* to, V value, std::uint32_t lanes)
{
    if (lanes == W) {
        store(to, value);
    } else {
        storePart(to, value, lanes);
    }
}

// ------------------------------------------------------------- phases

inline Floats advanced(Floats phase, Doubles step)
{
    const Floats moved = narrow(widen(phase) + step);
    const Floats wrapped = narrow(widen(moved) - fullTurn);
    // The full turn is a float, so the comparison can stay in single precision.
    return moved >= static_cast<float>(fullTurn) ? wrapped : moved;
}

void advancePhases(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count, float* history)
{
    for (std::uint32_t n = 0; n < count; ++n) {
        float* row = history + static_cast<std::size_t>(n) * lanes;
        for (std::uint32_t l = 0; l < lanes; l += W) {
            const Floats next = advanced(load<Floats>(phase + l), load<Doubles>(step + l));
            store(phase + l, next);
            store(row + l, next);
        }
    }
}

// A double rounded to single precision by integer operations on its bits,
// for doubles whose single-precision value is a normal number: 29 bits go,
// to nearest, ties to even, the carry running into the exponent. A shorter
// chain than the conversion to float and back.
inline Doubles toSinglePrecision(Doubles x)
{
    DoubleMask bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = (bits + (0x0FFFFFFF + ((bits >> 29) & 1))) & ~std::int64_t{0x1FFFFFFF};
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The tame step of `Vectors` vectors of lanes from `first` on. A tame sum
// lies in [2^-100, 2T): its single-precision value is normal, and when it
// reaches T, the difference is exact (the two are within a factor of two),
// so it needs no rounding. Each lane's phase is a chain of dependent steps,
// one per sample: held as doubles in registers, the chain is short.
template <int Vectors, class Steps>
void advanceTameVectors(float* phase, Steps stepsOf, std::uint32_t lanes, std::uint32_t first,
                        std::uint32_t count, float* history)
{
    Doubles held[Vectors];
    for (int v = 0; v < Vectors; ++v) {
        held[v] = widen(load<Floats>(phase + first + v * W));
    }
    for (std::uint32_t n = 0; n < count; ++n) {
        float* row = history + static_cast<std::size_t>(n) * lanes + first;
        const double* step = stepsOf(n) + first;
        for (int v = 0; v < Vectors; ++v) {
            const Doubles moved = toSinglePrecision(held[v] + load<Doubles>(step + v * W));
            held[v] = moved >= fullTurn ? moved - fullTurn : moved;
            store(row + v * W, narrow(held[v]));
        }
    }
    for (int v = 0; v < Vectors; ++v) {
        store(phase + first + v * W, narrow(held[v]));
    }
}

// Many lanes keep the processor busy whatever the chain's length: their
// phases stay in memory as floats, a step converted to double and back, and
// the wrap is a float subtraction (exact, as above). Fewer operations than
// above, a longer chain.
template <class Steps>
void advanceTameInMemory(float* phase, Steps stepsOf, std::uint32_t lanes, std::uint32_t count, float* history)
{
    constexpr float turn = static_cast<float>(fullTurn);
    for (std::uint32_t n = 0; n < count; ++n) {
        float* row = history + static_cast<std::size_t>(n) * lanes;
        const double* step = stepsOf(n);
        for (std::uint32_t l = 0; l < lanes; l += W) {
            const Floats moved = narrow(widen(load<Floats>(phase + l)) + load<Doubles>(step + l));
            const Floats next = moved >= turn ? moved - turn : moved;
            store(phase + l, next);
            store(row + l, next);
        }
    }
}

// Every lane's tame steps: a few vectors wait for their chains, many do not.
template <class Steps>
void advanceTame(float* phase, Steps stepsOf, std::uint32_t lanes, std::uint32_t count, float* history)
{
    switch (lanes / W) {
    case 4:
        advanceTameVectors<4>(phase, stepsOf, lanes, 0, count, history);
        break;
    case 3:
        advanceTameVectors<3>(phase, stepsOf, lanes, 0, count, history);
        break;
    case 2:
        advanceTameVectors<2>(phase, stepsOf, lanes, 0, count, history);
        break;
    case 1:
        advanceTameVectors<1>(phase, stepsOf, lanes, 0, count, history);
        break;
    default:
        advanceTameInMemory(phase, stepsOf, lanes, count, history);
        break;
    }
}

void advanceTamePhases(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count, float* history)
{
    advanceTame(phase, [step](std::uint32_t) { return step; }, lanes, count, history);
}

void advanceTamePhasesVarying(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                              float* history)
{
    advanceTame(phase, [step, lanes](std::uint32_t n) { return step + static_cast<std::size_t>(n) * lanes; }, lanes,
                count, history);
}

bool phaseSteps(double* steps, const float* factor, double harmonicBase, std::uint32_t count)
{
    constexpr double T = fullTurn;
    DoubleMask wild = {};
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Floats frequency = narrow(harmonicBase * widen(loadSome<Floats>(factor + i, lanes)));
        const Doubles step = (widen(frequency) * T) / static_cast<double>(sampleRate);
        const DoubleMask tame = (step == 0.0) | ((step >= 0x1p-100) & (step <= T - 0x1p-19));
        wild |= ~tame;
        storeSome(steps + i, step, lanes);
    });
    return !anyLane(wild);
}

void advancePhasesVarying(float* phase, const double* step, std::uint32_t lanes, std::uint32_t count,
                          float* history)
{
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::size_t offset = static_cast<std::size_t>(n) * lanes;
        for (std::uint32_t l = 0; l < lanes; l += W) {
            const Floats next = advanced(load<Floats>(phase + l), load<Doubles>(step + offset + l));
            store(phase + l, next);
            store(history + offset + l, next);
        }
    }
}

// Eight by eight tiles, turned with shuffles; rows past the last whole tile
// one by one.
typedef float Eight __attribute__((vector_size(32)));

inline void transposeTile(const float* from, std::uint32_t stride, float* to, std::uint32_t rows)
{
    Eight r[8];
    for (int i = 0; i < 8; ++i) {
        r[i] = load<Eight>(from + static_cast<std::size_t>(i) * stride);
    }
    Eight t[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[2 * i + 1] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    Eight u[8];
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const Eight a = t[4 * i + j];
            const Eight b = t[4 * i + j + 2];
            u[4 * i + 2 * j] = __builtin_shufflevector(a, b, 0, 1, 8, 9, 4, 5, 12, 13);
            u[4 * i + 2 * j + 1] = __builtin_shufflevector(a, b, 2, 3, 10, 11, 6, 7, 14, 15);
        }
    }
    for (int i = 0; i < 4; ++i) {
        store(to + static_cast<std::size_t>(i) * rows,
              __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11));
        store(to + static_cast<std::size_t>(i + 4) * rows,
              __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15));
    }
}

void transpose(const float* matrix, std::uint32_t rows, std::uint32_t stride, std::uint32_t columns, float* out)
{
    const std::uint32_t wholeRows = rows / 8 * 8;
    for (std::uint32_t c = 0; c < columns; c += 8) {
        for (std::uint32_t r = 0; r < wholeRows; r += 8) {
            transposeTile(matrix + std::size_t{r} * stride + c, stride, out + std::size_t{c} * rows + r, rows);
        }
        for (std::uint32_t r = wholeRows; r < rows; ++r) {
            for (std::uint32_t k = 0; k < 8; ++k) {
                out[std::size_t{c + k} * rows + r] = matrix[std::size_t{r} * stride + c + k];
            }
        }
    }
}

// ----------------------------------------------------------- harmonics

inline Doubles addTerm(Doubles sum, double amplitude, Floats value)
{
    return amplitude * widen(value) + sum;
}

// True when some phase lies outside [0, T): those take the runtime's sine
// or a waveform reduction, done by the plain kernels.
bool outsideOneTurn(const float* phase, std::uint32_t count)
{
    DoubleMask outside = {};
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles x = widen(loadSome<Floats>(phase + i, lanes));
        outside |= ~((x >= 0.0) & (x < fullTurn));
    });
    return anyLane(outside);
}

// The exact sine, for the rare vectors in which the short polynomial cannot
// be trusted: kept out of the loops.
__attribute__((noinline)) Doubles exactSines(Doubles x) { return sineOfTurn(x); }

void addSineHarmonic(float* sum, const float* phase, float amplitude, std::uint32_t count, bool withinTurn)
{
    if (!withinTurn && outsideOneTurn(phase, count)) {
        plainKernels.addSineHarmonic(sum, phase, amplitude, count, false);
        return;
    }
    const double a = static_cast<double>(amplitude);
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles x = widen(loadSome<Floats>(phase + i, lanes));
        Bits unsafe;
        Doubles sine = shortSineOfTurn(x, unsafe);
        if (anyTopBit(unsafe)) {
            sine = exactSines(x);
        }
        const Doubles total = addTerm(widen(loadSome<Floats>(sum + i, lanes)), a, narrow(sine));
        storeSome(sum + i, narrow(total), lanes);
    });
}

template <Doubles (*Wave)(Doubles)>
void addWave(float* sum, const float* phase, double amplitude, std::uint32_t count)
{
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        // Within one turn either side of 0 the reduced phase is the phase.
        const Floats value = narrow(Wave(widen(loadSome<Floats>(phase + i, lanes))));
        const Doubles total = addTerm(widen(loadSome<Floats>(sum + i, lanes)), amplitude, value);
        storeSome(sum + i, narrow(total), lanes);
    });
}

bool beyondOneTurn(const float* phase, std::uint32_t count)
{
    DoubleMask beyond = {};
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles x = widen(loadSome<Floats>(phase + i, lanes));
        beyond |= ~((x > -fullTurn) & (x < fullTurn));
    });
    return anyLane(beyond);
}

void addWaveHarmonic(std::uint32_t typeCode, float* sum, const float* phase, float amplitude, std::uint32_t count,
                     bool withinTurn)
{
    if (!withinTurn && beyondOneTurn(phase, count)) {
        plainKernels.addWaveHarmonic(typeCode, sum, phase, amplitude, count, false);
        return;
    }
    const double a = static_cast<double>(amplitude);
    if (typeCode == TypeCode::saw) {
        addWave<waveform::saw<Doubles>>(sum, phase, a, count);
    } else if (typeCode == TypeCode::triangle) {
        addWave<waveform::triangle<Doubles>>(sum, phase, a, count);
    } else {
        addWave<waveform::square<Doubles>>(sum, phase, a, count);
    }
}

// ------------------------------------------------------------ products

void multiply(float* out, const float* a, const float* b, std::uint32_t count)
{
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles product = widen(loadSome<Floats>(a + i, lanes)) * widen(loadSome<Floats>(b + i, lanes));
        storeSome(out + i, narrow(product), lanes);
    });
}

void multiplyBy(float* out, const float* a, float factor, std::uint32_t count)
{
    const double f = static_cast<double>(factor);
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        storeSome(out + i, narrow(widen(loadSome<Floats>(a + i, lanes)) * f), lanes);
    });
}

void addInto(float* sum, const float* a, std::uint32_t count)
{
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles total = widen(loadSome<Floats>(a + i, lanes)) + widen(loadSome<Floats>(sum + i, lanes));
        storeSome(sum + i, narrow(total), lanes);
    });
}

// ----------------------------------------------------------------- mix

void mixVoice(float* mix, const float* s, const float* volume, std::uint32_t count)
{
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles term = widen(loadSome<Floats>(s + i, lanes)) * widen(loadSome<Floats>(volume + i, lanes));
        storeSome(mix + i, narrow(widen(loadSome<Floats>(mix + i, lanes)) + term), lanes);
    });
}

void mixTerm(float* mix, const float* term, std::uint32_t count)
{
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles total = widen(loadSome<Floats>(mix + i, lanes)) + widen(loadSome<Floats>(term + i, lanes));
        storeSome(mix + i, narrow(total), lanes);
    });
}

void releaseTerms(float* term, const float* r, float volume, std::int32_t fadeRemaining, std::uint32_t count)
{
    Doubles offsets;
    for (int k = 0; k < W; ++k) {
        offsets[k] = static_cast<double>(k);
    }
    const double v = static_cast<double>(volume);
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles left = static_cast<double>(fadeRemaining - static_cast<std::int32_t>(i)) - offsets;
        const Doubles g = widen(narrow(left / 500.0));
        const Doubles u = widen(narrow(widen(loadSome<Floats>(r + i, lanes)) * g * v));
        storeSome(term + i, narrow(u * g), lanes);
    });
}

// --------------------------------------------------------------- noise

typedef std::uint32_t Words __attribute__((vector_size(8 * W)));
constexpr int wordLanes = 2 * W;

// Whether any lane of a comparison's result is set.
inline bool anyWord(Words mask)
{
    std::uint64_t words[sizeof(Words) / 8];
    std::memcpy(words, &mask, sizeof words);
    std::uint64_t any = 0;
    for (std::uint64_t word : words) {
        any |= word;
    }
    return any != 0;
}

std::uint32_t scanRandom(std::uint32_t& state, const RandomWindow& window)
{
    // The value is bits 16 to 30 of the state, so the window holds states
    // whose low 31 bits lie in three ranges; comparing those bits saves the
    // shift.
    const std::uint32_t below = (window.low + 1) << 16;
    const std::uint32_t middleFrom = window.middleLow << 16;
    const std::uint32_t middleSize = (window.middleSpan + 1) << 16;
    const std::uint32_t from = window.high << 16;
    auto hits = [&](Words states) {
        const Words bits = states & 0x7FFFFFFFu;
        return (Words)((bits < below) | (bits - middleFrom < middleSize) | (bits >= from));
    };
    // Four vectors side by side, so that each multiplication waits only for
    // the one before it in its own vector. Lane k of vector g holds the
    // state g * wordLanes + k + 1 steps on; a round moves every lane on by
    // all the lanes together.
    Words s0, s1, s2, s3;
    Words* vectors[4] = {&s0, &s1, &s2, &s3};
    std::uint32_t multiplier = 1;
    std::uint32_t increment = 0;
    for (Words* vector : vectors) {
        for (int k = 0; k < wordLanes; ++k) {
            multiplier *= randomMultiplier;
            increment = nextRandomState(increment);
            (*vector)[k] = state * multiplier + increment;
        }
    }
    constexpr std::uint32_t roundSteps = 4 * wordLanes;
    for (std::uint32_t taken = 0;; taken += roundSteps) {
        const Words h0 = hits(s0);
        const Words h1 = hits(s1);
        const Words h2 = hits(s2);
        const Words h3 = hits(s3);
        if (anyWord(h0 | h1 | h2 | h3)) {
            const Words found[4] = {h0, h1, h2, h3};
            for (int g = 0; g < 4; ++g) {
                for (int k = 0; k < wordLanes; ++k) {
                    if (found[g][k] != 0) {
                        state = (*vectors[g])[k];
                        return taken + static_cast<std::uint32_t>(g * wordLanes + k) + 1;
                    }
                }
            }
        }
        s0 = s0 * multiplier + increment;
        s1 = s1 * multiplier + increment;
        s2 = s2 * multiplier + increment;
        s3 = s3 * multiplier + increment;
    }
}

void convertMix(std::int16_t* pcm, const float* mix, std::uint8_t masterVolume, std::uint32_t count)
{
    const double volume = static_cast<double>(masterVolume);
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Doubles scaled = ((widen(loadSome<Floats>(mix + i, lanes)) * 32767.0) * volume) / 255.0;
        // NaN and values whose truncation leaves the 32-bit range give
        // -2147483648, as the x86 conversion does.
        const DoubleMask inRange = (scaled > -2147483649.0) & (scaled < 2147483648.0);
        const Ints whole = __builtin_convertvector(inRange ? scaled : 0.0, Ints);
        const Ints outside = __builtin_convertvector(inRange, Ints) == 0;
        const Ints result = outside ? Ints{} + INT32_MIN : whole;
        storeSome(pcm + i, __builtin_convertvector(result, Shorts), lanes);
    });
}

}  // namespace

const BlockKernels VORNEL_KERNEL_NAME = {
    VORNEL_KERNEL_LABEL, advancePhases, advanceTamePhases, advancePhasesVarying, advanceTamePhasesVarying, phaseSteps, transpose, addSineHarmonic, addWaveHarmonic, multiply,
    multiplyBy,          addInto,       mixVoice,             mixTerm,         releaseTerms,    scanRandom, convertMix,
};
