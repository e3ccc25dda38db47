// Render speed of whole songs: the shipped song, a synthetic two-minute song
// of busy channels, and a song of one noise note at the worst amplitude,
// both by blocks and sample by sample. The counter "realtime_factor" is
// seconds of sound rendered per second of work.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"
#include "synth/block_kernels.h"
#include "synth/random.h"

namespace {

using namespace build;

InstrumentTree voice(std::uint32_t wave, float gain, std::uint32_t attack, std::uint32_t release,
                     float detune)
{
    // The outer oscillator's output is scaled by a second oscillator, and
    // both follow the note through their own Pitch node.
    return amplify(gain,
                   adsr(attack, 3308, 0.6f, release, 5405)
                       .in(0, osc(wave)
                                  .base(440)
                                  .harmonic(1, 1.0f)
                                  .harmonic(2, 0.5f)
                                  .harmonic(3, 0.25f)
                                  .harmonic(5, 0.125f)
                                  .in(0, osc(TypeCode::sine).base(440 * detune).harmonic(1, 1.0f).in(1, pitch()))
                                  .in(1, pitch())));
}

std::unique_ptr<Song> twoMinuteSong()
{
    SongBuilder builder;
    builder.tempo(100).masterVolume(80);
    builder.instrument(voice(TypeCode::sine, 0.3f, 552, 39414, 0.5f));
    builder.instrument(voice(TypeCode::saw, 0.15f, 100, 8000, 2.0f));
    builder.instrument(voice(TypeCode::triangle, 0.25f, 2000, 20000, 1.0f));
    builder.instrument(voice(TypeCode::square, 0.1f, 50, 4000, 3.0f));

    const int scale[] = {0, 2, 3, 5, 7, 8, 10, 12};
    const char effects[] = {'V', 'H', 'J', 'F', 'P', 0, 0, 0};
    for (int p = 0; p < 4; ++p) {
        builder.pattern(64);
        for (int ch = 0; ch < channelCount; ++ch) {
            const int spacing = 2 + ch % 3;
            for (int row = 0; row < 64; row += spacing) {
                const int note = 33 + 12 * (ch % 3) + scale[(row / spacing + p + ch) % 8];
                CellBuilder c = cell(note, 1 + ch % 4);
                const char letter = effects[(row + ch) % 8];
                if (letter != 0) {
                    c.fx(letter, letter == 'V' ? 0xC0 : 0x37);
                }
                builder.at(row, ch, c);
                if (row + 1 < 64 && ch % 2 == 1) {
                    builder.at(row + 1, ch, noteOff());
                }
            }
        }
    }
    builder.order({0, 1, 2, 3, 0, 1, 2, 3, 2, 3, 0, 1, 3});  // 832 rows, 124.8 s
    return builder.build();
}

std::unique_ptr<Song> shippedSong()
{
    std::ifstream file(VORNEL_SHIPPED_SONG, std::ios::binary);
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    return readSong(reader);
}

// One note of noise, two seconds. At amplitude 1e30 only a draw with a zero
// sine passes: about 32768 draws a sample in the redraw loop, and the
// drawer jumps between the generator's zeros. At 3e5 a few more second
// values can pass, too many to jump between: the drawer scans.
std::unique_ptr<Song> noiseSong(float amplitude)
{
    return SongBuilder().tempo(125).instrument(noise(amplitude)).pattern(16).at(0, 0, cell(57, 1)).build();
}

void render(benchmark::State& state, const Song& song, RenderPath path, unsigned threads = 1)
{
    std::vector<std::int16_t> image;
    double seconds = 0.0;
    for (auto _ : state) {
        restartRandom();
        Sequencer sequencer;
        sequencer.renderPath = path;
        sequencer.setRenderThreads(threads);
        const RenderOutput output = sequencer.start(song);
        image.resize(output.sampleCount);
        while (stepRow(sequencer, image.data(), output)) {
        }
        benchmark::DoNotOptimize(image.data());
        seconds += output.sampleCount / 44100.0;
    }
    state.counters["song_seconds"] = static_cast<double>(image.size()) / 44100.0;
    state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}

// Argument: 0 by blocks on one thread, 1 by blocks on two, 2 sample by
// sample (the design's own way).
void renderAs(benchmark::State& state, const Song& song)
{
    switch (state.range(0)) {
    case 0:
        render(state, song, RenderPath::blocks);
        break;
    case 1:
        render(state, song, RenderPath::blocks, 2);
        break;
    default:
        render(state, song, RenderPath::samples);
        break;
    }
}

void BM_RenderShippedSong(benchmark::State& state)
{
    const auto song = shippedSong();
    renderAs(state, *song);
}
BENCHMARK(BM_RenderShippedSong)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RenderTwoMinuteSong(benchmark::State& state)
{
    const auto song = twoMinuteSong();
    renderAs(state, *song);
}
BENCHMARK(BM_RenderTwoMinuteSong)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Huge noise amplitudes with each table of kernels this machine runs
// (0 plain, 1 generic, 2 AVX2, 3 AVX-512).
void renderNoise(benchmark::State& state, float amplitude)
{
    const char* names[] = {"plain", "generic", "avx2", "avx512"};
    const BlockKernels* kernels = blockKernelsNamed(names[state.range(0)]);
    if (kernels == nullptr) {
        state.SkipWithError("this machine does not run these kernels");
        return;
    }
    const BlockKernels& chosen = blockKernels();
    useBlockKernels(*kernels);
    const auto song = noiseSong(amplitude);
    render(state, *song, RenderPath::blocks);
    useBlockKernels(chosen);
}

void BM_RenderWorstNoise(benchmark::State& state)
{
    renderNoise(state, 1e30f);
}
BENCHMARK(BM_RenderWorstNoise)->ArgName("kernels")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_RenderScannedNoise(benchmark::State& state)
{
    renderNoise(state, 3e5f);
}
BENCHMARK(BM_RenderScannedNoise)->ArgName("kernels")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
