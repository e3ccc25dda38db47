#pragma once

// Small songs for the player tests, written as song text and encoded to the
// block that a program carries.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/block_from_text.h"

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

// Every channel plays instrument 1, a sum of `oscillators` oscillators
// with every harmonic, for four rows at tempo 1000.
inline std::vector<std::uint8_t> enormousInstrumentSong(int oscillators)
{
    std::string oscillator = "osc sine freq=440";
    for (int k = 1; k <= 14; ++k) {
        oscillator += " h" + std::to_string(k) + "=0.01";
    }
    std::vector<std::string> trees(static_cast<std::size_t>(oscillators), oscillator + " { 1: pitch }");
    while (trees.size() > 1) {
        std::vector<std::string> sums;
        for (std::size_t first = 0; first < trees.size(); first += 4) {
            std::string sum = "sum gain=1 {";
            for (std::size_t i = first; i < first + 4 && i < trees.size(); ++i) {
                sum += " " + std::to_string(i - first) + ": " + trees[i];
            }
            sums.push_back(sum + " }");
        }
        trees = std::move(sums);
    }
    std::string row = "00";
    for (int channel = 0; channel < 8; ++channel) {
        row += " | A-4 01";
    }
    return blockFromText("instrument 1 = " + trees.front() + "\npattern 0 rows=4\n" + row +
                         "\ntempo 1000\nvolume 80\norder 0\n");
}

inline std::unique_ptr<Song> songOf(const std::vector<std::uint8_t>& block)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    return readSong(reader);
}

// The whole song as the sequencer renders it.
inline std::vector<std::int16_t> renderWhole(const std::vector<std::uint8_t>& block)
{
    const auto song = songOf(block);
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    std::vector<std::int16_t> samples(output.sampleCount);
    while (stepRow(sequencer, samples.data(), output)) {
    }
    return samples;
}
