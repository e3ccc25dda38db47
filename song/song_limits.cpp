/*
 * Computes a song's tick length, row count and sample count, and checks the limits a song must
 * meet before it is rendered, naming the first limit broken.
 */
#include "song/song_limits.h"

#include "song/line_text.h"
#include "synth/sample_rate.h"

std::uint32_t samplesPerTickAt(std::uint16_t tempo)
{
    if (tempo == 0) {
        return 0;
    }
    constexpr std::uint32_t minuteSamples = sampleRate * 60;
    // At tempo 125: 2646000 / (125 x 24) = 2646000 / 3000 = 882 samples per tick.
    return minuteSamples / (static_cast<std::uint32_t>(tempo) * 24u);
}

std::uint64_t songRowCount(const Song& song)
{
    std::uint64_t rows = 0;
    for (std::uint8_t entry : song.order) {
        if (entry >= song.patterns.size() || !song.patterns[entry]) {
            return 0;
        }
        rows += song.patterns[entry]->rowCount;
    }
    return rows;
}

std::uint64_t songSampleCount(const Song& song)
{
    // For example, a 64-row song at tempo 125 gives 64 x 6 x 882 = 338688 samples.
    return songRowCount(song) * ticksPerRow * samplesPerTickAt(song.tempo);
}

bool songMeetsLimits(const Song& song, char* message, std::size_t size)
{
    LineText text(message, size);
    if (song.tempo < 1) {
        text << "tempo is 0; it must be at least 1";
        return false;
    }
    if (song.order.empty()) {
        text << "the order list is empty; it needs at least 1 entry";
        return false;
    }
    for (std::size_t i = 0; i < song.order.size(); ++i) {
        const std::uint8_t entry = song.order[i];
        const bool missing = entry >= song.patterns.size() || !song.patterns[entry];
        if (missing || song.patterns[entry]->rowCount < 1) {
            text << "order entry " << std::uint64_t{i} << " names pattern " << std::uint64_t{entry};
            if (missing) {
                text << ", but the song has " << std::uint64_t{song.patterns.size()} << " patterns";
            } else {
                text << ", which has 0 rows; a played pattern needs at least 1 row";
            }
            return false;
        }
    }
    // This check comes last because songSampleCount gives 0 when an entry names no pattern, and
    // tempo 0 would also give a length of 0, so those cases must be refused first.
    const std::uint64_t samples = songSampleCount(song);
    if (samples > maxSampleCount) {
        text << "the song is " << samples << " samples long; at most " << maxSampleCount << " fit in a WAV file";
        return false;
    }
    return true;
}
