/*
 * Appends characters to LineText's fixed buffer through put. put keeps one byte for the closing 0
 * and drops whatever no longer fits. The number operators turn values into decimal digits and feed
 * them through put.
 */
#include "song/line_text.h"

void LineText::put(char c)
{
    // A buffer of size 4 holds three characters and the 0.
    if (length_ + 1 < size_) {
        text_[length_++] = c;
        text_[length_] = '\0';
    }
}

LineText& LineText::operator<<(const char* text)
{
    for (; *text != '\0'; ++text) {
        put(*text);
    }
    return *this;
}

LineText& LineText::operator<<(std::uint64_t number)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) {
        put(digits[--count]);
    }
    return *this;
}

LineText& LineText::operator<<(std::int64_t number)
{
    if (number < 0) {
        put('-');
        // Subtracting in unsigned arithmetic gives the magnitude even for the most negative value,
        // where plain negation would overflow.
        return *this << (0u - static_cast<std::uint64_t>(number));
    }
    return *this << static_cast<std::uint64_t>(number);
}
