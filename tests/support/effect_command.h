#pragma once

#include "song/effect_command.h"

// A cell's effect command from its letter and parameter byte, as a tracker
// shows it: fx('J', 0x37).
inline EffectCommand fx(char letter, int parameter) {
    EffectCommand command;
    command.command = static_cast<std::uint8_t>(letter);
    command.paramHigh = static_cast<std::uint8_t>((parameter >> 4) & 15);
    command.paramLow = static_cast<std::uint8_t>(parameter & 15);
    return command;
}
