#pragma once

#include <cstddef>
#include <cstdint>

// A line of text built in a caller's fixed buffer, without the heap (the
// size-first players and the C library build messages with it). What does
// not fit is left off; the text always ends in a 0.
class LineText {
public:
    // `size` is at least 1.
    LineText(char* buffer, std::size_t size) : text_(buffer), size_(size) { text_[0] = '\0'; }

    LineText& operator<<(const char* text);
    // In decimal.
    LineText& operator<<(std::uint64_t number);
    LineText& operator<<(std::int64_t number);

    const char* text() const { return text_; }

private:
    void put(char c);

    char* text_;
    std::size_t size_;
    std::size_t length_ = 0;
};
