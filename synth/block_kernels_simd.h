// The vector block kernels, written once with GCC/Clang vector extensions
// for W doubles (and W floats) per vector, and compiled once per instruction
// set (block_kernels_generic.cpp, _avx2.cpp, _avx512.cpp). Every lane goes
// through the same additions, multiplications, divisions and conversions as
// the plain kernels, so all of them give the same bits; there is no fused
// multiply-add (-ffp-contract=off) and no reordering.
//
// Include this in exactly one file per instruction set, after defining
// VORNEL_KERNEL_WIDTH and VORNEL_KERNEL_NAME.

#include <cstdint>
#include <cstring>

#include "synth/block_kernels.h"
#include "synth/full_turn.h"
#include "synth/oscillator.h"
#include "synth/phase_sine.h"
#include "synth/waveforms.h"

namespace {

constexpr int W = VORNEL_KERNEL_WIDTH;

typedef double Doubles __attribute__((vector_size(8 * W)));
typedef float Floats __attribute__((vector_size(4 * W)));
typedef std::int32_t Ints __attribute__((vector_size(4 * W)));
typedef std::int16_t Shorts __attribute__((vector_size(2 * W)));
typedef std::int64_t DoubleMask __attribute__((vector_size(8 * W)));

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

inline Doubles widen(Floats f) { return __builtin_convertvector(f, Doubles); }
inline Floats narrow(Doubles d) { return __builtin_convertvector(d, Floats); }

inline bool anyLane(DoubleMask mask)
{
    std::int64_t any = 0;
    for (int i = 0; i < W; ++i) {
        any |= mask[i];
    }
    return any != 0;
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

void addSineHarmonic(float* sum, const float* phase, float amplitude, std::uint32_t count)
{
    if (outsideOneTurn(phase, count)) {
        plainKernels.addSineHarmonic(sum, phase, amplitude, count);
        return;
    }
    const double a = static_cast<double>(amplitude);
    forEachVector(count, [&](std::uint32_t i, std::uint32_t lanes) {
        const Floats sine = narrow(sineOfTurn(widen(loadSome<Floats>(phase + i, lanes))));
        const Doubles total = addTerm(widen(loadSome<Floats>(sum + i, lanes)), a, sine);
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

void addWaveHarmonic(std::uint32_t typeCode, float* sum, const float* phase, float amplitude, std::uint32_t count)
{
    if (beyondOneTurn(phase, count)) {
        plainKernels.addWaveHarmonic(typeCode, sum, phase, amplitude, count);
        return;
    }
    const double a = static_cast<double>(amplitude);
    if (typeCode == 8) {
        addWave<waveform::saw<Doubles>>(sum, phase, a, count);
    } else if (typeCode == 9) {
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
    VORNEL_KERNEL_LABEL, advancePhases, advancePhasesVarying, addSineHarmonic, addWaveHarmonic, multiply,
    multiplyBy,          addInto,       mixVoice,             mixTerm,         releaseTerms,    convertMix,
};
