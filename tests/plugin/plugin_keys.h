#pragma once

// What the plugin tests play through a built plugin, and what the engine
// makes of it: the plugin's default instrument from the same keys, rendered
// in one piece.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/instrument_choice.h"
#include "plugin/live_voices.h"
#include "synth/same_bits.h"

inline constexpr std::uint32_t keysLength = 16000;
inline constexpr const char* pluginDefaultInstrument = "keys-epiano";

// Several notes at once, a key pressed again while held, a ninth note that
// takes the oldest note's voice, notes starting and ending anywhere in a
// block.
inline const std::vector<LiveEvent> pluginKeys = {
    {0, LiveEvent::Kind::noteOn, 60, 100},    {0, LiveEvent::Kind::noteOn, 64, 127},
    {777, LiveEvent::Kind::noteOn, 67, 64},   {3000, LiveEvent::Kind::noteOff, 60, 0},
    {5000, LiveEvent::Kind::noteOn, 60, 127}, {6001, LiveEvent::Kind::noteOn, 71, 90},
    {6001, LiveEvent::Kind::noteOn, 72, 90},  {6002, LiveEvent::Kind::noteOn, 74, 90},
    {6003, LiveEvent::Kind::noteOn, 76, 90},  {6099, LiveEvent::Kind::noteOn, 77, 90},
    {9001, LiveEvent::Kind::noteOn, 79, 100}, {9001, LiveEvent::Kind::noteOn, 72, 64},
    {12000, LiveEvent::Kind::noteOff, 79, 0}, {12345, LiveEvent::Kind::noteOff, 64, 0},
};

inline std::vector<float> engineKeysRender()
{
    InstrumentChoice choice;
    LiveVoices voices;
    std::vector<float> mix(keysLength);
    voices.process(pluginKeys.data(), static_cast<std::uint32_t>(pluginKeys.size()),
                   choice.library(static_cast<std::size_t>(choice.libraryIndex(pluginDefaultInstrument))),
                   mix.data(), keysLength);
    return mix;
}

// The first sample where `heard` is not `expected` bit for bit, or its size.
inline std::size_t firstDifference(const std::vector<float>& heard, const std::vector<float>& expected)
{
    for (std::size_t i = 0; i < heard.size(); ++i) {
        if (i >= expected.size() || !sameBits(heard[i], expected[i])) {
            return i;
        }
    }
    return heard.size();
}
