#pragma once

#include <cstddef>
#include <cstdint>

// Finds a press of the Escape key in bytes read from a terminal. A terminal
// sends a lone ESC byte for the key itself, and ESC followed by more bytes
// for other keys (arrows: ESC [ A, or ESC O A; Alt+x: ESC x). The bytes
// given are all that arrived, so an ESC at their very end stands alone.
bool containsEscapeKey(const std::uint8_t* bytes, std::size_t count);

// True when the bytes end inside what could still become a longer key
// sequence (an ESC, or ESC [ without its final byte), so that waiting a
// moment for the rest tells Escape from another key.
bool endsInsideKeySequence(const std::uint8_t* bytes, std::size_t count);
