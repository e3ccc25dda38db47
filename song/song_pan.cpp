/*
 * Finds which channels the order list ever pans, as a bit mask with bit t for channel t.
 */
#include "song/song_pan.h"

#include <array>
#include <cstring>

namespace {

bool isEffectLetter(std::uint8_t letter)
{
    // strchr matches the terminating NUL when given 0, hence the separate test.
    return letter != 0 && std::strchr("VHPQJSF", letter) != nullptr;
}

}  // namespace

std::uint8_t pannedChannels(const Song& song)
{
    std::uint8_t panned = 0;
    for (int channel = 0; channel < channelCount; ++channel) {
        // The letter each slot holds, bound as the rows bind it.
        std::array<std::uint8_t, 2> slots{};
        for (std::uint8_t entry : song.order) {
            // A song that breaks the limits may name a pattern it lacks.
            if (entry >= song.patterns.size() || !song.patterns[entry]) {
                continue;
            }
            for (const PatternCell& cell : song.patterns[entry]->tracks[static_cast<std::size_t>(channel)]) {
                for (std::size_t slot = 0; slot < 2; ++slot) {
                    const EffectCommand& command = cell.effects[slot];
                    // An empty slot clears the bound letter and a listed letter replaces it; any
                    // other letter leaves the earlier one in force.
                    if (command.command == 0 || isEffectLetter(command.command)) {
                        slots[slot] = command.command;
                    }
                    // Parameters other than high 8 and low 0 under a bound P mark the channel;
                    // channel 3, for example, sets bit value 8.
                    if (slots[slot] == 'P' && (command.paramHigh != 8 || command.paramLow != 0)) {
                        panned = static_cast<std::uint8_t>(panned | (1u << channel));
                    }
                }
            }
        }
    }
    return panned;
}
