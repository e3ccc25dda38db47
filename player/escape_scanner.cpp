/*
 * Splits raw terminal input into keys. decodeKey reads one key from the front of the bytes,
 * containsEscapeKey steps through a buffer key by key looking for a lone Escape, and
 * endsInsideKeySequence looks back from the end for an ESC sequence still open, so the caller can
 * wait for more bytes. A sequence is ESC [ followed by bytes up to a final byte from '@' to '~',
 * ESC O and one byte, or ESC and one other byte.
 */
#include "player/escape_scanner.h"

namespace {

constexpr std::uint8_t escapeByte = 0x1b;

// A control sequence (ESC [ ...) ends with a byte from '@' to '~'.
bool isFinalByte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

// The length of the key sequence that starts with the ESC at bytes[0],
// which is not the last byte.
std::size_t sequenceLength(const std::uint8_t* bytes, std::size_t count)
{
    const std::uint8_t introducer = bytes[1];
    if (introducer == '[') {
        std::size_t i = 2;
        while (i < count && !isFinalByte(bytes[i])) {
            ++i;
        }
        // Without a final byte the sequence takes the rest of the buffer: ESC [ 1 ; 5 gives 5, and
        // ESC [ 1 ; 5 C gives 6.
        return i < count ? i + 1 : count;
    }
    if (introducer == 'O') {
        // ESC O takes exactly one more byte, clipped to what arrived.
        return 3 < count ? 3 : count;
    }
    // ESC followed by any other byte, such as Alt+x, is two bytes.
    return 2;
}

}  // namespace

bool containsEscapeKey(const std::uint8_t* bytes, std::size_t count)
{
    // Stepping by decodeKey's length keeps an ESC inside a sequence from being read as a key;
    // decodeKey returns at least 1, so the loop ends.
    for (std::size_t i = 0; i < count;) {
        KeyPress key;
        i += decodeKey(bytes + i, count - i, key);
        if (key.kind == KeyPress::Kind::escape) {
            return true;
        }
    }
    return false;
}

bool endsInsideKeySequence(const std::uint8_t* bytes, std::size_t count)
{
    // Only the last ESC matters, since any sequence before it is either complete or cut off by it.
    for (std::size_t i = count; i-- > 0;) {
        if (bytes[i] == escapeByte) {
            if (i + 1 == count) {
                return true;
            }
            const std::uint8_t introducer = bytes[i + 1];
            if (introducer == '[') {
                for (std::size_t j = i + 2; j < count; ++j) {
                    if (isFinalByte(bytes[j])) {
                        return false;
                    }
                }
                return true;
            }
            // ESC O stays open until its one following byte arrives; ESC with any other byte is
            // complete.
            return introducer == 'O' && i + 2 == count;
        }
    }
    return false;
}

std::size_t decodeKey(const std::uint8_t* bytes, std::size_t count, KeyPress& key)
{
    key = KeyPress{};
    const std::uint8_t first = bytes[0];
    if (first != escapeByte) {
        if (first >= 0x20 && first < 0x7f) {
            key = KeyPress::text(static_cast<char>(first));
        }
        return 1;
    }
    // ESC at the end, or ESC ESC (the key pressed twice): the key.
    if (count == 1 || bytes[1] == escapeByte) {
        key = KeyPress::of(KeyPress::Kind::escape);
        return 1;
    }
    const std::size_t end = sequenceLength(bytes, count);
    const std::uint8_t introducer = bytes[1];
    // Only the final byte names the arrow, so ESC [ 1 ; 5 C with a modifier reads as right like
    // ESC [ C; end > 2 leaves out a sequence cut right after its introducer.
    if ((introducer == '[' || introducer == 'O') && end > 2) {
        const std::uint8_t final = bytes[end - 1];
        if (final == 'C') {
            key = KeyPress::of(KeyPress::Kind::right);
        } else if (final == 'D') {
            key = KeyPress::of(KeyPress::Kind::left);
        }
    }
    return end;
}
