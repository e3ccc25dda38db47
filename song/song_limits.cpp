#include "song/song_limits.h"

std::uint32_t samplesPerTickAt(std::uint16_t tempo)
{
    if (tempo == 0) {
        return 0;
    }
    return 2646000u / (static_cast<std::uint32_t>(tempo) * 24u);
}

std::uint64_t songSampleCount(const Song& song)
{
    std::uint64_t rows = 0;
    for (std::uint8_t entry : song.order) {
        if (entry >= song.patterns.size() || !song.patterns[entry]) {
            return 0;
        }
        rows += song.patterns[entry]->rowCount;
    }
    return rows * 6 * samplesPerTickAt(song.tempo);
}

std::string checkSongLimits(const Song& song)
{
    if (song.tempo < 1) {
        return "tempo is 0; it must be at least 1";
    }
    if (song.order.empty()) {
        return "the order list is empty; it needs at least 1 entry";
    }
    for (std::size_t i = 0; i < song.order.size(); ++i) {
        const std::uint8_t entry = song.order[i];
        if (entry >= song.patterns.size() || !song.patterns[entry]) {
            return "order entry " + std::to_string(i) + " names pattern " + std::to_string(entry) +
                   ", but the song has " + std::to_string(song.patterns.size()) + " patterns";
        }
        if (song.patterns[entry]->rowCount < 1) {
            return "order entry " + std::to_string(i) + " names pattern " + std::to_string(entry) +
                   ", which has 0 rows; a played pattern needs at least 1 row";
        }
    }
    const std::uint64_t samples = songSampleCount(song);
    if (samples > maxSampleCount) {
        return "the song is " + std::to_string(samples) + " samples long; at most " +
               std::to_string(maxSampleCount) + " fit in a WAV file";
    }
    return {};
}
