// Bytes as a song block: read them as the tool and the players do, check the
// limits, and render the start of a song that passes through the players'
// row step.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bounded_render.h"
#include "fuzz_check.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_reader.h"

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

    const BoundedRender render = renderSongStart(*loaded.song);
    if (render.rows > 0) {
        FUZZ_REQUIRE(render.samples == render.rows * 6u * samplesPerTickAt(render.tempo));
    }
    return 0;
}
