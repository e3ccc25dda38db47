// Render speed of whole songs: the shipped song, a synthetic two-minute song
// of busy channels, and a song of one noise note at the worst amplitude,
// both by blocks and sample by sample, and the players' lead of 200 rows.
// The counters: "realtime_factor" is seconds of sound rendered per second of
// work, "speedup" the factor over the sample-by-sample render of the same
// song in the same run, "peak_MiB" the process's peak resident memory so far
// and "budget_MiB" what the song may take (8 bytes a sample and 8 MiB).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/resource.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "player/wav_header.h"
#include "sequencer/sequencer.h"
#include "sequencer/zeroed_vector.h"
#include "song/song_loader.h"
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

// The process's peak resident memory in MiB (0 where it cannot be asked).
double peakMemoryMiB()
{
#if defined(__unix__)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
#else
    return 0.0;
#endif
}

void reportMemory(benchmark::State& state, std::uint32_t sampleCount)
{
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["budget_MiB"] = (8.0 * sampleCount + 8.0 * 1024 * 1024) / (1024.0 * 1024.0);
}

// Seconds of sound per second of work, sample by sample, for each song the
// run has rendered that way: the base of the "speedup" counters.
std::map<std::string, double>& sampleRates()
{
    static std::map<std::string, double> rates;
    return rates;
}

// Renders the song once per iteration and returns its real-time factor
// (seconds of sound per second of work, on the wall clock).
double render(benchmark::State& state, const Song& song, RenderPath path, unsigned threads = 1, bool stereo = false)
{
    std::vector<std::int16_t> image;
    double seconds = 0.0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        restartRandom();
        Sequencer sequencer;
        sequencer.renderPath = path;
        sequencer.setRenderThreads(threads);
        sequencer.stereo = stereo;
        const RenderOutput output = sequencer.start(song);
        image.resize(output.sampleCount);
        // Runs of rows, as `vornel render` renders them.
        while (stepRows(sequencer, image.data(), output, 64)) {
        }
        benchmark::DoNotOptimize(image.data());
        seconds += output.sampleCount / 44100.0;
    }
    const std::chrono::duration<double> worked = std::chrono::steady_clock::now() - started;
    state.counters["song_seconds"] = static_cast<double>(image.size()) / 44100.0;
    state.counters["realtime_factor"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    reportMemory(state, static_cast<std::uint32_t>(image.size()));
    return seconds / worked.count();
}

// Argument: 0 sample by sample (the design's own way, run first as the base
// of the speed-ups), 1 by blocks on one thread, 2 by blocks on two.
void renderAs(benchmark::State& state, const Song& song, const std::string& name)
{
    if (state.range(0) == 0) {
        sampleRates()[name] = render(state, song, RenderPath::samples);
        return;
    }
    const double rate = render(state, song, RenderPath::blocks, state.range(0) == 1 ? 1 : 2);
    const auto base = sampleRates().find(name);
    if (base != sampleRates().end()) {
        state.counters["speedup"] = rate / base->second;
    }
}

void BM_RenderShippedSong(benchmark::State& state)
{
    const auto song = shippedSong();
    renderAs(state, *song, "shipped");
}
BENCHMARK(BM_RenderShippedSong)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_RenderTwoMinuteSong(benchmark::State& state)
{
    const auto song = twoMinuteSong();
    renderAs(state, *song, "two minutes");
}
BENCHMARK(BM_RenderTwoMinuteSong)->ArgName("way")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Stereo beside mono on the shipped song (which pans two channels), by
// blocks on one and on two threads, as `vornel render` renders it.
// Arguments: threads, and 0 for mono (run first, the base) or 1 for stereo;
// "stereo_cost" is the share of time that stereo adds to mono on as many
// threads in the same run.
void BM_RenderShippedSongStereo(benchmark::State& state)
{
    const auto song = shippedSong();
    const auto threads = static_cast<unsigned>(state.range(0));
    const bool stereo = state.range(1) != 0;
    const double rate = render(state, *song, RenderPath::blocks, threads, stereo);
    const std::string name = "shipped mono, threads " + std::to_string(threads);
    if (!stereo) {
        sampleRates()[name] = rate;
        return;
    }
    const auto base = sampleRates().find(name);
    if (base != sampleRates().end()) {
        state.counters["stereo_cost"] = base->second / rate - 1.0;
    }
}
BENCHMARK(BM_RenderShippedSongStereo)
    ->ArgNames({"threads", "stereo"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// The players' lead: from the song's start to 200 rows rendered, on two
// threads as the players render it (30 seconds of the shipped song).
void BM_ShippedSongLead(benchmark::State& state)
{
    const auto song = shippedSong();
    std::vector<std::int16_t> image;
    for (auto _ : state) {
        restartRandom();
        Sequencer sequencer;
        sequencer.setRenderThreads(2);
        const RenderOutput output = sequencer.start(*song);
        image.resize(output.sampleCount);
        stepRows(sequencer, image.data(), output, 200);
        benchmark::DoNotOptimize(image.data());
    }
    reportMemory(state, static_cast<std::uint32_t>(image.size()));
}
BENCHMARK(BM_ShippedSongLead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// From the song block in memory to the first row in the WAV image, as a
// player starts: the song read and checked, the whole-song buffers and the
// image allocated, the first row rendered and copied (on two threads, as the
// players render). Process start and the sound device are not in it.
// malloc hands every large block out as fresh pages here, as it does in a
// process that has just started (it would otherwise keep the freed buffers
// of one iteration for the next).
void BM_LaunchToFirstRow(benchmark::State& state)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    std::ifstream file(VORNEL_SHIPPED_SONG, std::ios::binary);
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        restartRandom();
        std::string problem;
        const std::unique_ptr<Song> song = readPlayableBlock(block.data(), static_cast<std::uint32_t>(block.size()), problem);
        Sequencer sequencer;
        sequencer.setRenderThreads(2);
        const RenderOutput output = sequencer.start(*song);
        ZeroedVector<std::int16_t> image(wavHeaderSize / 2 + std::size_t{output.sampleCount});
        stepRow(sequencer, image.data() + wavHeaderSize / 2, output);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_LaunchToFirstRow)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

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
