// The C library's render speed against the engine's: the shipped song
// rendered whole through vornel_render in pieces of 4096 samples (way 1),
// and by the sequencer's row step as `vornel render` renders it (way 0),
// both on the threads this machine gives them. "realtime_factor" is
// seconds of sound per second of work; "of_engine", the library's speed
// over the engine's in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "synth/random.h"
#include "vornel/vornel.h"

namespace {

std::vector<std::uint8_t> shippedBlock()
{
    std::ifstream file(VORNEL_SHIPPED_SONG, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t renderByEngine(const std::vector<std::uint8_t>& block, std::vector<std::int16_t>& image)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    sequencer.setRenderThreads(Sequencer::machineRenderThreads());
    const RenderOutput output = sequencer.start(*song);
    image.resize(output.sampleCount);
    while (stepRow(sequencer, image.data(), output)) {
    }
    return output.sampleCount;
}

std::uint32_t renderByLibrary(const std::vector<std::uint8_t>& block, std::vector<std::int16_t>& image)
{
    vornel_song* song = vornel_open(block.data(), block.size(), nullptr, nullptr, 0);
    image.resize(vornel_length(song));
    std::size_t done = 0;
    ptrdiff_t got = 0;
    while ((got = vornel_render(song, image.data() + done, 4096)) > 0) {
        done += static_cast<std::size_t>(got);
    }
    vornel_close(song);
    return static_cast<std::uint32_t>(done);
}

double engineRate = 0.0;

void BM_RenderShippedSongThrough(benchmark::State& state)
{
    const auto block = shippedBlock();
    std::vector<std::int16_t> image;
    double seconds = 0.0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint32_t samples = state.range(0) == 0 ? renderByEngine(block, image) : renderByLibrary(block, image);
        benchmark::DoNotOptimize(image.data());
        seconds += samples / 44100.0;
    }
    const std::chrono::duration<double> worked = std::chrono::steady_clock::now() - started;
    const double rate = seconds / worked.count();
    state.counters["realtime_factor"] = rate;
    if (state.range(0) == 0) {
        engineRate = rate;
    } else if (engineRate > 0.0) {
        state.counters["of_engine"] = rate / engineRate;
    }
}
BENCHMARK(BM_RenderShippedSongThrough)->ArgName("library")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)
    ->Iterations(5)->UseRealTime();

}  // namespace
