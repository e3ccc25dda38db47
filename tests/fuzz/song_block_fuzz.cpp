// Bytes as a song block: read them as the tool and the players do, check the
// limits, and render the start of a song that passes through the players'
// row step, by blocks and sample by sample: both must give the same sound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bounded_render.h"
#include "fuzz_check.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_reader.h"
#include "synth/block_kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<std::uint32_t>(size);

    // The song reader and the records decoder follow the same rules.
    SongReader reader(data, length);
    const bool readable = readSong(reader) != nullptr;
    LoadedSong loaded;
    std::string error;
    const bool loadedOk = loadSongBytes("fuzz", std::vector<std::uint8_t>(data, data + size), SongForm::block,
                                        loaded, error);
    FUZZ_REQUIRE(loadedOk == (readable && size > 0));
    FUZZ_REQUIRE(loadedOk || (!error.empty() && error.find('\n') == std::string::npos));
    if (!loadedOk) {
        return 0;
    }

    // The players' path refuses exactly what the limits refuse.
    std::string problem;
    const bool playable = readPlayableBlock(data, length, problem) != nullptr;
    FUZZ_REQUIRE(playable == checkPlayable(loaded, error));
    if (!playable) {
        FUZZ_REQUIRE(!problem.empty() && problem.find('\n') == std::string::npos);
        return 0;
    }
    FUZZ_REQUIRE(songSampleCount(*loaded.song) <= maxSampleCount);

    const std::unique_ptr<Song> start = boundedSongStart(*loaded.song);
    if (!start) {
        return 0;
    }
    // A kernel table chosen by the input, so that every table this machine
    // runs is fuzzed.
    const std::vector<const BlockKernels*> tables = runnableBlockKernels();
    useBlockKernels(*tables[size % tables.size()]);

    const Rendering bySample = renderWholeSong(*start, RenderPath::samples);
    const Rendering byBlock = renderWholeSong(*start, RenderPath::blocks);
    const std::uint64_t rows = songSampleCount(*start) / (6u * samplesPerTickAt(start->tempo));
    FUZZ_REQUIRE(bySample.rows == rows && byBlock.rows == rows);
    FUZZ_REQUIRE(bySample.sampleCount == songSampleCount(*start) && byBlock.sampleCount == bySample.sampleCount);
    FUZZ_REQUIRE(byBlock.samples == bySample.samples);
    for (std::size_t i = 0; i < bySample.mix.size(); ++i) {
        const float a = bySample.mix[i];
        const float b = byBlock.mix[i];
        // Equal as numbers: a zero's sign may differ where a silent term
        // was skipped; it never reaches a sample.
        FUZZ_REQUIRE(a == b || (std::isnan(a) && std::isnan(b)));
    }
    return 0;
}
