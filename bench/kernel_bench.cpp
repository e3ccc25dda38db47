// The inner loops of block rendering on their own, with each table of
// kernels this machine runs (0 plain, 1 generic, 2 AVX2, 3 AVX-512): the
// sine of a harmonic added into a sum, and tame phases stepped a block at a
// time. Items are harmonic samples.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "synth/block.h"
#include "synth/block_kernels.h"
#include "synth/full_turn.h"

namespace {

const BlockKernels* tableOf(benchmark::State& state)
{
    const char* names[] = {"plain", "generic", "avx2", "avx512"};
    const BlockKernels* kernels = blockKernelsNamed(names[state.range(0)]);
    if (kernels == nullptr) {
        state.SkipWithError("this machine does not run these kernels");
    }
    return kernels;
}

// A block of phases as a harmonic of a few hundred hertz runs through them.
void BM_AddSineHarmonic(benchmark::State& state)
{
    const BlockKernels* kernels = tableOf(state);
    if (kernels == nullptr) {
        return;
    }
    std::vector<float> phase(maxBlockLength);
    float p = 0.3f;
    for (float& value : phase) {
        value = p;
        p = static_cast<float>(p + 0.0471);
        p = p >= static_cast<float>(fullTurn) ? static_cast<float>(p - fullTurn) : p;
    }
    std::vector<float> sum(maxBlockLength, 0.0f);
    for (auto _ : state) {
        kernels->addSineHarmonic(sum.data(), phase.data(), 0.25f, maxBlockLength, true);
        benchmark::DoNotOptimize(sum.data());
    }
    state.SetItemsProcessed(state.iterations() * maxBlockLength);
}
BENCHMARK(BM_AddSineHarmonic)->ArgName("kernels")->DenseRange(0, 3);

// Lanes of tame phases (a bank's group) stepped through a block.
void BM_AdvanceTamePhases(benchmark::State& state)
{
    const BlockKernels* kernels = tableOf(state);
    if (kernels == nullptr) {
        return;
    }
    const auto lanes = static_cast<std::uint32_t>(state.range(1));
    std::vector<float> phase(lanes);
    std::vector<double> step(lanes);
    for (std::uint32_t l = 0; l < lanes; ++l) {
        phase[l] = 0.1f * static_cast<float>(l % 60);
        step[l] = 0.01 + 0.003 * l;
    }
    std::vector<float> history(std::size_t{lanes} * maxBlockLength);
    for (auto _ : state) {
        kernels->advanceTamePhases(phase.data(), step.data(), lanes, maxBlockLength, history.data());
        benchmark::DoNotOptimize(history.data());
    }
    state.SetItemsProcessed(state.iterations() * lanes * maxBlockLength);
}
BENCHMARK(BM_AdvanceTamePhases)->ArgNames({"kernels", "lanes"})->ArgsProduct({{0, 1, 2, 3}, {16, 64}});

}  // namespace
