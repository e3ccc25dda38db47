#pragma once

#include <cstddef>
#include <cstdint>

#include "player/key_press.h"

// Finds a press of the Escape key in bytes read from a terminal. A terminal
// sends a lone ESC byte for the key itself, and ESC followed by more bytes
// for other keys (arrows: ESC [ A, or ESC O A; Alt+x: ESC x). The bytes
// given are all that arrived, so an ESC at their very end stands alone.
bool containsEscapeKey(const std::uint8_t* bytes, std::size_t count);

// True when the bytes end inside what could still become a longer key
// sequence (an ESC, or ESC [ without its final byte), so that waiting a
// moment for the rest tells Escape from another key.
bool endsInsideKeySequence(const std::uint8_t* bytes, std::size_t count);

// Reads the key whose bytes begin at bytes[0] (count > 0): sets `key` and
// returns how many bytes it took. Escape, the left and right arrows (in
// either cursor mode, with or without modifiers) and printable characters
// are told; every other key comes out as Kind::none, its whole sequence
// taken. As above, an ESC at the very end stands alone.
std::size_t decodeKey(const std::uint8_t* bytes, std::size_t count, KeyPress& key);
