#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "song/effect_command.h"
#include "synth/instrument.h"

// One cell of a track.
struct PatternCell {
    std::uint8_t note = 0;  // 0 nothing, 1 note-off, 2 cut, 3.. a note
    std::uint8_t instrumentNumber = 0;  // 1-based, 0 for none
    std::array<EffectCommand, 2> effects{};
};

inline constexpr int channelCount = 8;
// A row lasts six ticks.
inline constexpr int ticksPerRow = 6;

// A pattern: eight tracks of rowCount cells; track t plays on channel t.
struct Pattern {
    explicit Pattern(std::uint8_t rows);

    std::uint8_t rowCount = 0;
    std::array<std::vector<PatternCell>, channelCount> tracks;
};

struct InstrumentDeleter {
    void operator()(Instrument* root) const { delete root; }
};
using InstrumentTree = std::unique_ptr<Instrument, InstrumentDeleter>;

// A song in memory. It owns its prototype trees and patterns; destroying
// the Song releases them all.
struct Song {
    std::vector<InstrumentTree> instruments;  // index = instrument number - 1; null for an empty entry
    std::uint8_t instrumentCount = 0;
    std::vector<std::unique_ptr<Pattern>> patterns;
    std::uint8_t patternCount = 0;
    std::vector<std::uint8_t> order;
    std::uint8_t orderLength = 0;
    std::uint16_t tempo = 0;
    std::uint8_t masterVolume = 0;
};
