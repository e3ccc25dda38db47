#pragma once

// Small songs for the player tests, written as song text and encoded to the
// block that a program carries.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"

inline std::vector<std::uint8_t> blockFromText(const std::string& text)
{
    SongRecords records;
    TextError error;
    if (!parseSongText(text, records, error)) {
        throw std::runtime_error("test song, line " + std::to_string(error.line) + ": " + error.message);
    }
    return encodeBlock(records);
}

// One tone held from the first row to the end, so that every row of the
// song holds sound: `rows` rows at `tempo`.
inline std::vector<std::uint8_t> heldToneSong(int rows, int tempo)
{
    return blockFromText(
        "instrument 1 = adsr attack=1 decay=1 sustain=1 release=1 {\n"
        "  0: osc sine freq=440 h1=1 { 1: pitch }\n"
        "}\n"
        "pattern 0 rows=" + std::to_string(rows) + "\n"
        "00 | A-4 01\n"
        "tempo " + std::to_string(tempo) + "\n"
        "volume 255\n"
        "order 0\n");
}

// The whole song as the sequencer renders it.
inline std::vector<std::int16_t> renderWhole(const std::vector<std::uint8_t>& block)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    std::vector<std::int16_t> samples(output.sampleCount);
    while (stepRow(sequencer, samples.data(), output)) {
    }
    return samples;
}
