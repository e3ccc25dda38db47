/*
 * Masks the status byte to its upper four bits, ignoring the channel, and the data bytes to seven
 * bits: 0x93 0x3C 0x00 gives a note-off of key 60.
 */
#include "plugin/midi_events.h"

bool liveEventOf(std::uint32_t frame, const std::uint8_t* data, std::uint32_t size, LiveEvent& event)
{
    if (size < 3) {
        return false;
    }
    const std::uint8_t kind = data[0] & 0xF0u;
    const std::uint8_t key = data[1] & 0x7Fu;
    const std::uint8_t velocity = data[2] & 0x7Fu;
    if (kind == 0x90u && velocity > 0) {
        event = {frame, LiveEvent::Kind::noteOn, key, velocity};
        return true;
    }
    if (kind == 0x80u || kind == 0x90u) {
        event = {frame, LiveEvent::Kind::noteOff, key, 0};
        return true;
    }
    return false;
}
