// Cost of the instrument graph per output sample, on a tree shaped like the
// shipped instruments: amplify over ADSR over three chained oscillators, each
// with a pitch node on its frequency input.

#include <benchmark/benchmark.h>

#include "tests/support/tree_builder.h"

using namespace build;

namespace {

InstrumentTree shippedStyleInstrument()
{
    return amplify(0.6f,
        adsr(441, 4410, 0.5f, 8820, 0).in(0,
            osc(TypeCode::saw).base(440).harmonic(1, 1.0f).harmonic(2, 0.5f).harmonic(3, 0.25f)
                .in(1, pitch())
                .in(0, osc(TypeCode::sine).base(440).harmonic(1, 0.8f).harmonic(4, 0.2f)
                    .in(1, pitch())
                    .in(0, osc(TypeCode::square).base(440).harmonic(1, 1.0f).in(1, pitch())))));
}

void BM_SampleShippedStyleInstrument(benchmark::State& state)
{
    InstrumentTree prototype = shippedStyleInstrument();
    InstrumentTree voice = instance(*prototype);
    const NoteSignals note = noteAt(57);
    for (auto _ : state) {
        benchmark::DoNotOptimize(voice->sample(note));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleShippedStyleInstrument);

void BM_SampleNoise(benchmark::State& state)
{
    InstrumentTree voice = noise(1.0f);
    const NoteSignals note;
    for (auto _ : state) {
        benchmark::DoNotOptimize(voice->sample(note));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SampleNoise);

// What a note start costs: deep copy and reset of the prototype.
void BM_StartNote(benchmark::State& state)
{
    InstrumentTree prototype = shippedStyleInstrument();
    for (auto _ : state) {
        InstrumentTree voice = instance(*prototype);
        benchmark::DoNotOptimize(voice.get());
    }
}
BENCHMARK(BM_StartNote);

}  // namespace
