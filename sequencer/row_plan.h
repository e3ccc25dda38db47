#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/song.h"

class Instrument;
class Instrument_Noise;
class NoiseDrawer;

// A row as rendering by blocks plans it: for each channel and tick what its
// two voices play, the pitch and volume of every sample where effects move
// them, and the noise of every sample, drawn ahead in the order the samples
// would draw it. The audio pass (block_audio.h) renders from it, and the mix
// (row_mix.h) takes its terms.

// Pitch and volume arrays absent: the values of the voice hold for the tick.
inline constexpr std::size_t noHooks = ~std::size_t{0};

// One voice (a channel's instance, or its release voice) in one tick.
struct PlannedVoice {
    Instrument* tree = nullptr;  // null: silent in this tick (borrowed)
    std::uint32_t count = 0;  // samples it plays from the tick's start
    bool released = false;
    // The pitch and volume of each sample start at hookValues[hooks] and
    // hookValues[hooks + count] of its row; without them (noHooks) the
    // values below hold for the whole tick.
    std::size_t hooks = noHooks;
    float pitch = 0.0f;
    float volume = 1.0f;
    std::int32_t fade = 0;  // release voices: fadeRemaining at the tick's start
    std::size_t noiseBegin = 0;  // its entries in its row's noise
    std::size_t noiseEnd = 0;
};

struct TickPlan {
    PlannedVoice instance;
    PlannedVoice release;
};

// Noise drawn ahead for one noise node in one tick: its values start at
// noisePool[offset] of its row.
struct NoiseDraws {
    Instrument_Noise* node;
    std::size_t offset;
    NoiseDrawer* drawer;
};

// One channel in a planned row.
struct ChannelRow {
    std::array<TickPlan, ticksPerRow> ticks;
    // Rendered sample by sample in the plan, into `instance`, `volume` and
    // `release` for the whole row; otherwise those hold the terms of the
    // ticks in hand.
    bool sampleBySample = false;
    // Muted through the row: its terms are not worked out.
    bool muted = false;
    // Each sample's instance output and volume, and release term.
    std::vector<float> instance;
    std::vector<float> volume;
    std::vector<float> release;
};

// A planned row: all that its audio pass and its mix need.
struct RowPlan {
    std::uint32_t start = 0;  // its first sample in the song
    std::array<ChannelRow, channelCount> channels;
    std::vector<float> hookValues;  // pitch and volume arrays of its ticks
    std::vector<float> noisePool;
    std::vector<NoiseDraws> noise;
};

// A stretch of ticks rendered and mixed at once.
struct TickSpan {
    int firstTick;
    int ticks;
};
