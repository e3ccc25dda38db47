// Integrated loudness against the figures that follow from its definition:
// the K-weighting's published coefficients at 48 kHz, a 997 Hz sine (full
// scale reads -3.01 LUFS, and every dB less reads a dB less), the absolute
// gate (silence does not count), the relative gate (a passage far quieter
// than the rest does not count), the high pass, and what cannot be
// measured.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tools/loudness.h"

namespace {

constexpr double rate = 44100.0;

// A sine of `seconds` at `dbfs` (0 dBFS: amplitude 32767), appended.
void appendSine(std::vector<std::int16_t>& samples, double hz, double dbfs, double seconds)
{
    const double amplitude = 32767.0 * std::pow(10.0, dbfs / 20.0);
    const auto count = static_cast<std::size_t>(seconds * rate);
    const std::size_t start = samples.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(start + i) / rate;
        samples.push_back(static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * t))));
    }
}

double loudness(const std::vector<std::int16_t>& samples)
{
    return integratedLoudness(samples.data(), samples.size(), rate);
}

TEST(Loudness, KWeightingHasThePublishedCoefficientsAt48kHz)
{
    const auto [shelf, highPass] = kWeighting(48000.0);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-8);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-8);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-8);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-8);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-8);
    EXPECT_EQ(highPass.b0, 1.0);
    EXPECT_EQ(highPass.b1, -2.0);
    EXPECT_EQ(highPass.b2, 1.0);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-8);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-8);
}

TEST(Loudness, A997HzSineReadsItsLevelMinus3Point01)
{
    for (double dbfs : {0.0, -10.0, -20.0, -40.0}) {
        std::vector<std::int16_t> samples;
        appendSine(samples, 997.0, dbfs, 5.0);
        EXPECT_NEAR(loudness(samples), dbfs - 3.01, 0.02) << dbfs << " dBFS";
    }
}

TEST(Loudness, SilenceIsLeftOutByTheAbsoluteGate)
{
    std::vector<std::int16_t> samples;
    appendSine(samples, 997.0, -20.0, 5.0);
    samples.resize(samples.size() + static_cast<std::size_t>(5 * rate), 0);
    // 47 blocks lie in the tone and three straddle its end (3/4, 1/2 and 1/4
    // tone); the blocks of silence are gated out: -23.01 + 10 lg(48.5 / 50).
    EXPECT_NEAR(loudness(samples), -23.01 + 10 * std::log10(48.5 / 50), 0.02);
}

TEST(Loudness, AFarQuieterPassageIsLeftOutByTheRelativeGate)
{
    std::vector<std::int16_t> samples;
    appendSine(samples, 997.0, -20.0, 10.0);
    appendSine(samples, 997.0, -40.0, 10.0);
    // 97 blocks of the loud tone and three that straddle the change pass;
    // the quiet blocks (-43 LUFS) lie below the relative gate, some 13 LU
    // under the mean of all. Without that gate the result would be near -26.
    const double straddling = 0.75 + 0.25 * 0.01 + 0.5 + 0.5 * 0.01 + 0.25 + 0.75 * 0.01;
    EXPECT_NEAR(loudness(samples), -23.01 + 10 * std::log10((97 + straddling) / 100), 0.02);
}

TEST(Loudness, LowFrequenciesWeighLess)
{
    std::vector<std::int16_t> low;
    appendSine(low, 20.0, -20.0, 5.0);
    EXPECT_LT(loudness(low), -23.01 - 3.0);
}

TEST(Loudness, NothingToMeasureReadsMinusInfinity)
{
    std::vector<std::int16_t> silence(static_cast<std::size_t>(3 * rate), 0);
    EXPECT_EQ(loudness(silence), -INFINITY);
    std::vector<std::int16_t> shortTone;
    appendSine(shortTone, 997.0, 0.0, 0.39);  // less than one 400 ms block
    EXPECT_EQ(loudness(shortTone), -INFINITY);
}

}  // namespace
