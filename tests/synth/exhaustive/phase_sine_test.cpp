// The project's sine of a phase against the C runtime's, for every
// single-precision phase in [0, T): the plain function and every vector
// table of block kernels this machine runs must give single(sin(x)) exactly,
// and so must each of its two polynomials where it is used: the exact one
// everywhere, the short one wherever its rounding test trusts it. This is
// the proof that lets every platform use the project's own sine. It also
// checks the short polynomial's error against the bound its rounding test
// assumes, and reports how often the test falls back to the exact one.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "synth/block_kernels.h"
#include "synth/phase_sine.h"

namespace {

float fromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t toBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float runtimeSine(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

struct Mismatch {
    std::uint32_t phaseBits = 0;
    const char* where = nullptr;
};

// What one thread found.
struct Findings {
    Mismatch first;
    std::uint64_t fallbacks = 0;  // phases the short polynomial left to the exact one
    double worstError = 0.0;  // the short polynomial's, in units in the last place of its result
};

// The short polynomial's distance from the runtime's double sine, in units
// in the last place of the polynomial's result.
double unitsApart(double approximation, double runtime)
{
    if (approximation == runtime) {
        return 0.0;
    }
    int exponent = 0;
    std::frexp(approximation, &exponent);
    return std::fabs(approximation - runtime) / std::ldexp(1.0, exponent - 53);
}

// Checks the phases with bits [begin, end); counts mismatches and keeps the
// first.
void checkRange(std::uint32_t begin, std::uint32_t end, const std::vector<const BlockKernels*>& tables,
                std::atomic<std::uint64_t>& mismatches, Findings& found)
{
    constexpr std::uint32_t chunk = 4096;
    std::vector<float> phase(chunk);
    std::vector<float> expected(chunk);
    std::vector<float> sum(chunk);
    auto mismatch = [&](std::uint32_t bits, const char* where) {
        if (mismatches++ == 0) {
            found.first = {bits, where};
        }
    };
    for (std::uint32_t start = begin; start < end; start += chunk) {
        const std::uint32_t count = std::min(chunk, end - start);
        for (std::uint32_t i = 0; i < count; ++i) {
            phase[i] = fromBits(start + i);
            const double x = static_cast<double>(phase[i]);
            const double runtime = std::sin(x);
            expected[i] = static_cast<float>(runtime);
            if (toBits(phaseSine(phase[i])) != toBits(expected[i])) {
                mismatch(start + i, "phaseSine");
            }
            if (toBits(static_cast<float>(sineOfTurn(x))) != toBits(expected[i])) {
                mismatch(start + i, "the exact polynomial");
            }
            std::uint64_t unsafe = 0;
            const double shortSine = shortSineOfTurn(x, unsafe);
            found.worstError = std::max(found.worstError, unitsApart(shortSine, runtime));
            if ((unsafe >> 63) != 0) {
                found.fallbacks += 1;
            } else if (toBits(static_cast<float>(shortSine)) != toBits(expected[i])) {
                mismatch(start + i, "the short polynomial, trusted");
            }
        }
        for (const BlockKernels* kernels : tables) {
            // 1 x sine + (-0) is the sine itself, bit for bit.
            std::fill(sum.begin(), sum.begin() + count, -0.0f);
            kernels->addSineHarmonic(sum.data(), phase.data(), 1.0f, count, true);
            for (std::uint32_t i = 0; i < count; ++i) {
                if (toBits(sum[i]) != toBits(expected[i])) {
                    mismatch(start + i, kernels->name);
                }
            }
        }
    }
}

}  // namespace

TEST(PhaseSineExhaustive, EveryPhaseOfOneTurnGivesTheRuntimesFloat)
{
    std::vector<const BlockKernels*> tables;
    for (const char* name : {"generic", "avx2", "avx512"}) {
        if (const BlockKernels* kernels = blockKernelsNamed(name)) {
            tables.push_back(kernels);
        }
    }
    const std::uint32_t end = toBits(6.283185f);  // every float in [0, T)
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::uint64_t> mismatches{0};
    std::vector<Findings> findings(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        const std::uint32_t begin = static_cast<std::uint32_t>(std::uint64_t{end} * t / threads);
        const std::uint32_t stop = static_cast<std::uint32_t>(std::uint64_t{end} * (t + 1) / threads);
        workers.emplace_back(checkRange, begin, stop, std::cref(tables), std::ref(mismatches), std::ref(findings[t]));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::uint64_t fallbacks = 0;
    double worstError = 0.0;
    for (const Findings& found : findings) {
        if (found.first.where != nullptr) {
            ADD_FAILURE() << found.first.where << " differs at phase " << fromBits(found.first.phaseBits) << " (bits "
                          << found.first.phaseBits << ")";
        }
        fallbacks += found.fallbacks;
        worstError = std::max(worstError, found.worstError);
    }
    EXPECT_EQ(mismatches.load(), 0u);
    // The rounding test assumes the short polynomial within 2^18 units of its
    // result; the runtime's sine, the reference here, may be one unit off.
    EXPECT_LT(worstError, 0x1p18 - 1.0);
    std::cout << "short polynomial: worst error " << worstError << " units in the last place (bound 2^18 = 262144); "
              << fallbacks << " of " << end << " phases (" << 100.0 * static_cast<double>(fallbacks) / end
              << " %) fall back to the exact polynomial\n";
}

TEST(PhaseSine, PhasesOutsideOneTurnTakeTheRuntimesSine)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {-0.0f, -1e-30f, -1.0f, 6.283185f, 6.3f, 1e6f, 3e38f, -inf, inf}) {
        const float expected = runtimeSine(x);
        EXPECT_EQ(toBits(phaseSine(x)), toBits(expected)) << x;
    }
    EXPECT_TRUE(std::isnan(phaseSine(std::numeric_limits<float>::quiet_NaN())));
}
