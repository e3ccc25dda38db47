// The project's sine of a phase against the C runtime's, for every
// single-precision phase in [0, T): the plain function and every vector
// table of block kernels this machine runs must give single(sin(x)) exactly.
// This is the proof that lets every platform use the project's own sine.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// Checks the phases with bits [begin, end); counts mismatches and keeps the
// first.
void checkRange(std::uint32_t begin, std::uint32_t end, const std::vector<const BlockKernels*>& tables,
                std::atomic<std::uint64_t>& mismatches, Mismatch& first)
{
    constexpr std::uint32_t chunk = 4096;
    std::vector<float> phase(chunk);
    std::vector<float> expected(chunk);
    std::vector<float> sum(chunk);
    for (std::uint32_t start = begin; start < end; start += chunk) {
        const std::uint32_t count = std::min(chunk, end - start);
        for (std::uint32_t i = 0; i < count; ++i) {
            phase[i] = fromBits(start + i);
            expected[i] = runtimeSine(phase[i]);
            if (toBits(phaseSine(phase[i])) != toBits(expected[i])) {
                if (mismatches++ == 0) {
                    first = {start + i, "phaseSine"};
                }
            }
        }
        for (const BlockKernels* kernels : tables) {
            // 1 x sine + (-0) is the sine itself, bit for bit.
            std::fill(sum.begin(), sum.begin() + count, -0.0f);
            kernels->addSineHarmonic(sum.data(), phase.data(), 1.0f, count);
            for (std::uint32_t i = 0; i < count; ++i) {
                if (toBits(sum[i]) != toBits(expected[i]) && mismatches++ == 0) {
                    first = {start + i, kernels->name};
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
    std::vector<Mismatch> firsts(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        const std::uint32_t begin = static_cast<std::uint32_t>(std::uint64_t{end} * t / threads);
        const std::uint32_t stop = static_cast<std::uint32_t>(std::uint64_t{end} * (t + 1) / threads);
        workers.emplace_back(checkRange, begin, stop, std::cref(tables), std::ref(mismatches), std::ref(firsts[t]));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const Mismatch& first : firsts) {
        if (first.where != nullptr) {
            ADD_FAILURE() << first.where << " differs at phase " << fromBits(first.phaseBits) << " (bits "
                          << first.phaseBits << ")";
        }
    }
    EXPECT_EQ(mismatches.load(), 0u);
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
