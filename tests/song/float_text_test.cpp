// The portable number reading and writing (used where the standard library
// has no floating-point charconv, as in the WebAssembly build) against
// std::from_chars and std::to_chars, which the native build uses.

#include "song/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct StandardRead {
    FloatRead result;
    std::uint32_t bits;
};

StandardRead standardRead(const std::string& text)
{
    float value = 0.0f;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || r.ptr != text.data() + text.size() || r.ec == std::errc::invalid_argument) {
        return {FloatRead::notANumber, 0};
    }
    if (r.ec == std::errc::result_out_of_range) {
        return {FloatRead::outOfRange, 0};
    }
    return {FloatRead::ok, std::bit_cast<std::uint32_t>(value)};
}

std::string standardText(float value)
{
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

void expectSameRead(const std::string& text)
{
    const StandardRead expected = standardRead(text);
    float value = 0.0f;
    const FloatRead result = readFloatTextPortable(text, value);
    ASSERT_EQ(result, expected.result) << "reading '" << text << "'";
    if (result == FloatRead::ok) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(value), expected.bits) << "reading '" << text << "'";
    }
}

// Writes the float portably: the text must be the standard one and read
// back (portably) to the same bits.
void expectSameWrite(std::uint32_t bits)
{
    const float value = std::bit_cast<float>(bits);
    const std::string text = writeFloatTextPortable(value);
    ASSERT_EQ(text, standardText(value)) << "writing bits " << std::hex << bits;
    float back = 0.0f;
    ASSERT_EQ(readFloatTextPortable(text, back), FloatRead::ok) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits) << "reading back '" << text << "'";
}

}  // namespace

TEST(FloatText, PortableReadingAcceptsAndRefusesWhatFromCharsDoes)
{
    const std::vector<std::string> texts = {
        // plain numbers, points and exponents
        "0", "-0", "440", "0.5", ".5", "5.", "-2.5", "00012", "1e5", "1E5", "1e+5", "1e-5", "1.5e3", "0.000001",
        "6.283185", "0.95625", "0.333333343", "3.14159265358979323846264338327950288",
        // half-way cases, rounding to even, long mantissas
        "16777217", "16777219", "0.1000000000000000055511151231257827", "1.00000005960464477539062",
        "1.000000059604644775390625", "1.0000000596046447753906251",
        std::string(400, '1'), "0." + std::string(60, '0') + "1e60",
        // the edges of the range: the largest, overflow, subnormals, underflow
        "3.4028235e38", "3.40282356e38", "3.4028236e38", "-3.4028236e38", "1e39", "1e400", "1.1754944e-38",
        "1e-40", "1e-45", "1.4e-45", "8e-46", "7.1e-46", "7.006492321624085e-46", "7e-46", "1e-46", "-1e-46",
        "1e-400", "0e999", "0.000e-999",
        // words
        "inf", "-inf", "INF", "Infinity", "-INFINITY", "infinit", "infx", "nan", "NaN", "-nan", "nan(123)",
        "nan(a_Z9)", "nan()", "nan(", "nan(1", "nanx",
        // not numbers, or not numbers as a whole
        "", "-", "+1", " 1", "1 ", "0x10", "1e", "1e+", "1.5e", "1..5", ".", "-.", "e5", ".e5", "1,5", "$3f800000",
        "--1", "1-", "١",
    };
    for (const std::string& text : texts) {
        expectSameRead(text);
    }
}

TEST(FloatText, PortableWritingGivesTheStandardShortestText)
{
    std::vector<std::uint32_t> bits = {
        0x00000000u, 0x80000000u, 0x7f800000u, 0xff800000u,  // zeros and infinities
        0x00000001u, 0x80000001u, 0x007fffffu, 0x00800000u, 0x7f7fffffu,  // range edges
        std::bit_cast<std::uint32_t>(440.0f), std::bit_cast<std::uint32_t>(0.1f), std::bit_cast<std::uint32_t>(1e10f),
        std::bit_cast<std::uint32_t>(1e-4f), std::bit_cast<std::uint32_t>(0.001f),
        std::bit_cast<std::uint32_t>(123456789.0f), std::bit_cast<std::uint32_t>(16777216.0f),
        std::bit_cast<std::uint32_t>(6.283185f), std::bit_cast<std::uint32_t>(0.333333343f),
    };
    // Every power of two and its neighbours: there the gap below a number is
    // half the gap above, the case where the nearest short text misses.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
        const std::uint32_t power = exponent << 23;
        bits.insert(bits.end(), {power, power + 1, power == 0 ? 0 : power - 1});
    }
    // Small integers and round decimals, written fixed or scientific by
    // length.
    for (int n = 1; n <= 100000; n = n < 1000 ? n + 1 : n * 10) {
        for (double scale : {1.0, 1e-3, 1e-6, 1e6, 1e12}) {
            bits.push_back(std::bit_cast<std::uint32_t>(static_cast<float>(n * scale)));
        }
    }
    std::mt19937 random(12345);
    for (int i = 0; i < 100000; ++i) {
        bits.push_back(static_cast<std::uint32_t>(random()));
    }
    for (std::uint32_t b : bits) {
        if (std::isnan(std::bit_cast<float>(b))) {
            continue;
        }
        expectSameWrite(b);
        expectSameWrite(b ^ 0x80000000u);
    }
}

TEST(FloatText, NanWritesAsTheStandardDoes)
{
    EXPECT_EQ(writeFloatTextPortable(std::numeric_limits<float>::quiet_NaN()),
              standardText(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(writeFloatTextPortable(-std::numeric_limits<float>::quiet_NaN()),
              standardText(-std::numeric_limits<float>::quiet_NaN()));
}
