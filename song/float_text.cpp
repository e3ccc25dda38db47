#include "song/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <version>

#include "song/float_bits.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` starts with `word` (lower case), in any case.
bool startsWithWord(std::string_view text, std::string_view word)
{
    if (text.size() < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

// The length of the decimal number at the start of `text` (digits, an
// optional point and digits, an optional exponent), 0 when there is none;
// `nonZero` tells whether a digit of its mantissa is not 0.
std::size_t decimalLength(std::string_view text, bool& nonZero)
{
    std::size_t i = 0;
    std::size_t digits = 0;
    nonZero = false;
    auto mantissaDigits = [&] {
        while (i < text.size() && isDigit(text[i])) {
            nonZero = nonZero || text[i] != '0';
            ++i;
            ++digits;
        }
    };
    mantissaDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissaDigits();
    }
    if (digits == 0) {
        return 0;
    }
    // An exponent counts only with at least one digit.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) {
                ++j;
            }
            i = j;
        }
    }
    return i;
}

// The length of "nan" or "nan(chars)" at the start of `text`.
std::size_t nanLength(std::string_view text)
{
    std::size_t i = 3;
    if (i < text.size() && text[i] == '(') {
        std::size_t j = i + 1;
        while (j < text.size() && (isDigit(text[j]) || (lower(text[j]) >= 'a' && lower(text[j]) <= 'z') || text[j] == '_')) {
            ++j;
        }
        if (j < text.size() && text[j] == ')') {
            i = j + 1;
        }
    }
    return i;
}

// A candidate of `digits.size()` significant digits, d.ddd x 10^exponent,
// as text that strtof reads.
std::string scientificText(const std::string& digits, int exponent)
{
    std::string text(1, digits[0]);
    if (digits.size() > 1) {
        text += '.';
        text += digits.substr(1);
    }
    return text + 'e' + std::to_string(exponent);
}

bool readsBackTo(const std::string& text, float value)
{
    return bitsOfFloat(std::strtof(text.c_str(), nullptr)) == bitsOfFloat(value);
}

// Moves the digits one unit of their last place up or down, keeping their
// count (9.99e4 -> 1.00e5, 1.00e5 -> 9.99e4).
void stepDigits(std::string& digits, int& exponent, bool up)
{
    const char low = up ? '9' : '0';
    const char high = up ? '0' : '9';
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == low) {
        digits[--i] = high;
    }
    if (up) {
        if (i == 0) {
            digits = '1' + digits.substr(0, digits.size() - 1);
            exponent += 1;
        } else {
            digits[i - 1] = static_cast<char>(digits[i - 1] + 1);
        }
        return;
    }
    digits[i - 1] = static_cast<char>(digits[i - 1] - 1);
    if (digits[0] == '0') {
        // 1000 went to 0999: one place down, and a 9 at the end.
        digits = digits.substr(1) + '9';
        exponent -= 1;
    }
}

// The shortest significant digits that read back to the positive, finite,
// non-zero `value`, and the decimal exponent of the first of them. Among
// the shortest, the one closest to the value.
void shortestDigits(float value, std::string& digits, int& exponent)
{
    for (int precision = 1; precision <= 9; ++precision) {
        // printf rounds correctly: this is the nearest candidate.
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        const std::string_view printed(text);
        const std::size_t e = printed.find('e');
        digits = std::string(1, printed[0]);
        if (precision > 1) {
            digits += printed.substr(2, e - 2);
        }
        exponent = std::atoi(text + e + 1);
        if (readsBackTo(text, value)) {
            return;
        }
        // Next to a power of two the value's interval is narrower below
        // than above: the nearest candidate may fall out below while its
        // neighbour on the other side of the value reads back.
        const bool below = std::strtod(text, nullptr) < static_cast<double>(value);
        stepDigits(digits, exponent, below);
        if (readsBackTo(scientificText(digits, exponent), value)) {
            return;
        }
    }
    // Nine correctly rounded digits always read back; not reached.
}

std::string formatShortest(std::string digits, int exponent, float value)
{
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int count = static_cast<int>(digits.size());

    // Scientific: d[.ddd]e+XX, at least two exponent digits.
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string scientific(1, digits[0]);
    if (count > 1) {
        scientific += '.';
        scientific += digits.substr(1);
    }
    scientific += exponentText;

    // Fixed: an integer is written with all its exact digits, as printf
    // writes it; otherwise the shortest digits with the point in place.
    std::string fixed;
    if (exponent >= count - 1) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        fixed = text;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, static_cast<std::size_t>(exponent) + 1) + '.'
                + digits.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // The shorter; fixed on a tie.
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace

FloatRead readFloatTextPortable(std::string_view text, float& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view rest = text.substr(negative ? 1 : 0);
    const float sign = negative ? -1.0f : 1.0f;

    if (startsWithWord(rest, "inf")) {
        const std::size_t length = startsWithWord(rest, "infinity") ? 8 : 3;
        if (length != rest.size()) {
            return FloatRead::notANumber;
        }
        value = std::copysign(HUGE_VALF, sign);
        return FloatRead::ok;
    }
    if (startsWithWord(rest, "nan")) {
        if (nanLength(rest) != rest.size()) {
            return FloatRead::notANumber;
        }
        // The payload of nan(chars) is not kept.
        value = floatFromBits(0x7fc00000u | (negative ? 0x80000000u : 0u));
        return FloatRead::ok;
    }

    bool nonZero = false;
    if (rest.empty() || decimalLength(rest, nonZero) != rest.size()) {
        return FloatRead::notANumber;
    }
    const std::string copy(text);
    const float read = std::strtof(copy.c_str(), nullptr);
    if (nonZero && (read == 0.0f || std::isinf(read))) {
        return FloatRead::outOfRange;
    }
    value = read;
    return FloatRead::ok;
}

std::string writeFloatTextPortable(float value)
{
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) {
        return sign + "nan";
    }
    if (std::isinf(value)) {
        return sign + "inf";
    }
    if (value == 0.0f) {
        return sign + "0";
    }
    const float magnitude = std::fabs(value);
    std::string digits;
    int exponent = 0;
    shortestDigits(magnitude, digits, exponent);
    return sign + formatShortest(digits, exponent, magnitude);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

FloatRead readFloatText(std::string_view text, float& value)
{
    float read = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
    if (text.empty() || result.ptr != text.data() + text.size() || result.ec == std::errc::invalid_argument) {
        return FloatRead::notANumber;
    }
    if (result.ec == std::errc::result_out_of_range) {
        return FloatRead::outOfRange;
    }
    value = read;
    return FloatRead::ok;
}

std::string writeFloatText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

#else

FloatRead readFloatText(std::string_view text, float& value)
{
    return readFloatTextPortable(text, value);
}

std::string writeFloatText(float value)
{
    return writeFloatTextPortable(value);
}

#endif
