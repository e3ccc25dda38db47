#pragma once

// Single-precision numbers as decimal text, exactly: a number written is
// the shortest text that reads back to the same bits, and reading gives the
// correctly rounded value. Both follow std::to_chars and std::from_chars
// (general format), which do it where the standard library has them for
// floating point; elsewhere (WebAssembly's libc++) the portable versions
// below give the same texts and values.

#include <string>
#include <string_view>

enum class FloatRead {
    ok,
    notANumber,  // the text is not a number as a whole
    outOfRange,  // a non-zero number that rounds to zero or to infinity
};

// Reads the whole text as a number: an optional '-', digits with an
// optional point and exponent, or inf, infinity, nan, nan(chars) in any case.
FloatRead readFloatText(std::string_view text, float& value);
// The shortest text, fixed or scientific, that reads back to `value`'s
// bits; for a NaN, "nan" or "-nan".
std::string writeFloatText(float value);

// The versions built on the C library's correctly rounded strtof and
// printf, which readFloatText and writeFloatText use where the standard
// library lacks floating-point charconv. They assume the "C" locale, which
// vornel's programs never change.
FloatRead readFloatTextPortable(std::string_view text, float& value);
std::string writeFloatTextPortable(float value);
