// Pitch, Sum, Amplify and Noise nodes, and the gaussian generator behind
// the noise.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/tree_builder.h"
#include "synth/random.h"

using namespace build;

namespace {

// Checks the single-purpose nodes by exact comparison with step-by-step double references: Pitch's
// equal-tempered ratio, Sum's running total, Amplify's product, and the noise node with the
// gaussian generator it draws from. Generator tests call restartRandom first, because the
// generator's state is shared and each value depends on every draw before it. The Draws struct
// reproduces that sequence so the tests can count draws. Most exact checks are paired with proof
// that a plainer computation would differ, so the expectations are tight enough to matter.
const double T = static_cast<double>(6.283185f);

// ----------------------------------------------------------------- Pitch

TEST(Pitch, EqualTemperedRatioAroundPitch57)
{
    // Pitch 57 gives ratio 1, and each 12 steps doubles or halves it, so whole octaves are exact.
    // Pitches 58 and 60 are compared to seven decimals.
    const struct {
        float pitch;
        float ratio;
        double tolerance;  // 0: exact
    } cases[] = {
        {57, 1.0f, 0}, {69, 2.0f, 0}, {45, 0.5f, 0}, {81, 4.0f, 0}, {33, 0.25f, 0},
        {58, 1.0594631f, 0.5e-7}, {60, 1.1892071f, 0.5e-7},
    };
    InstrumentTree node = pitch();
    for (const auto& c : cases) {
        const float ratio = node->sample(noteAt(c.pitch));
        if (c.tolerance == 0) {
            EXPECT_EQ(ratio, c.ratio) << c.pitch;
        } else {
            EXPECT_NEAR(ratio, c.ratio, c.tolerance) << c.pitch;
        }
    }
}

float exactRatio(float pitch)
{
    // The exponent (pitch - 57) / 12 is formed in double and rounded to float before pow;
    // unroundedExponentRatio skips that rounding.
    const float exponent = static_cast<float>((static_cast<double>(pitch) - 57.0) / 12.0);
    return static_cast<float>(std::pow(2.0, static_cast<double>(exponent)));
}

float unroundedExponentRatio(float pitch)
{
    return static_cast<float>(std::pow(2.0, (static_cast<double>(pitch) - 57.0) / 12.0));
}

TEST(Pitch, RoundsTheExponentBeforeThePowerForWholeAndFractionalPitches)
{
    InstrumentTree node = pitch();
    bool unroundedDiffers = false;
    // Pitches 0 to 128 in eighths, 1025 values, so fractional pitches are covered too.
    for (int step = 0; step <= 128 * 8; ++step) {
        const float p = static_cast<float>(step) / 8.0f;
        EXPECT_EQ(node->sample(noteAt(p)), exactRatio(p)) << p;
        unroundedDiffers = unroundedDiffers || unroundedExponentRatio(p) != exactRatio(p);
    }
    EXPECT_TRUE(unroundedDiffers) << "the table would not catch an unrounded exponent";
}

TEST(Pitch, MultipliesInputZero)
{
    // The ratio is multiplied by input 0: 69 gives 2 x 3 = 6 and 45 gives 0.5 x 3 = 1.5.
    InstrumentTree node = pitch().in(0, amplify(3.0f));
    EXPECT_EQ(node->sample(noteAt(69)), 6.0f);
    EXPECT_EQ(node->sample(noteAt(45)), 1.5f);
}

// ------------------------------------------------------------------- Sum

TEST(Sum, AddsFilledInputsOnlyTimesGain)
{
    const NoteSignals state;
    InstrumentTree none = sum(2.0f);
    EXPECT_EQ(none->sample(state), 0.0f);

    // Empty slots add nothing, so inputs 0 and 2 give (0.25 + 0.5) x 2 = 1.5 and all four give (1
    // + 2 + 3 + 4) x 0.5 = 5.
    InstrumentTree gapped = sum(2.0f).in(0, amplify(0.25f)).in(2, amplify(0.5f));
    EXPECT_EQ(gapped->sample(state), 1.5f);

    InstrumentTree all = sum(0.5f).in(0, amplify(1)).in(1, amplify(2)).in(2, amplify(3)).in(3, amplify(4));
    EXPECT_EQ(all->sample(state), 5.0f);
}

TEST(Sum, CodesThreeAndFourBehaveAlike)
{
    const NoteSignals state = noteAt(60);
    InstrumentTree three = sum(0.7f, TypeCode::sum).in(1, pitch()).in(3, amplify(0.3f));
    InstrumentTree four = sum(0.7f, TypeCode::sumAlt).in(1, pitch()).in(3, amplify(0.3f));
    // The typeCode checks confirm that two different node codes were built before their outputs
    // are compared.
    EXPECT_EQ(three->typeCode, 3u);
    EXPECT_EQ(four->typeCode, 4u);
    EXPECT_EQ(three->sample(state), four->sample(state));
}

TEST(Sum, RoundsTheRunningSumAfterEveryInput)
{
    // 1e8 + 1 is 1e8 in float: the 1 is lost before -1e8 comes in.
    InstrumentTree node = sum(1.0f).in(0, amplify(1e8f)).in(1, amplify(1.0f)).in(2, amplify(-1e8f));
    EXPECT_EQ(node->sample(NoteSignals{}), 0.0f);
}

// --------------------------------------------------------------- Amplify

TEST(Amplify, ScalesInputZeroByGain)
{
    const NoteSignals state;
    InstrumentTree empty = amplify(0.5f);
    EXPECT_EQ(empty->sample(state), 0.5f);
    InstrumentTree chained = amplify(0.5f, amplify(3.0f));
    EXPECT_EQ(chained->sample(state), 1.5f);
    // Rounded once, from the double product.
    InstrumentTree rounded = amplify(0.1f, amplify(0.3f));
    EXPECT_EQ(rounded->sample(state), static_cast<float>(static_cast<double>(0.3f) * static_cast<double>(0.1f)));
}

// -------------------------------------------------------- gaussianRandom

// One Box-Muller value from two given draws, step by step in double.
float exactGaussian(int r1, int r2)
{
    // Multiplying by 2^-15 maps a draw of 0 to 32767 into [0, 1). Each later step rounds to float:
    // sin of u2 x T, log u1, times -2, then the square root.
    const float u1 = static_cast<float>(r1 * 3.0517578125e-05);
    const float u2 = static_cast<float>(r2 * 3.0517578125e-05);
    const float s = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(static_cast<double>(u2) * T))));
    const float l = static_cast<float>(std::log(static_cast<double>(u1)));
    const float m = static_cast<float>(static_cast<double>(l) * -2.0);
    const float q = static_cast<float>(std::sqrt(static_cast<double>(m)));
    return static_cast<float>(static_cast<double>(q) * static_cast<double>(s));
}

float floatGaussian(int r1, int r2)
{
    const float u1 = static_cast<float>(r1) / 32768.0f;
    const float u2 = static_cast<float>(r2) / 32768.0f;
    return std::sqrt(-2.0f * std::log(u1)) * std::sin(u2 * 6.283185f);
}

// The generator's draws, reproduced here independently.
struct Draws {
    // A linear congruential step on a 32-bit state that wraps modulo 2^32. Bits 16 to 30 give a
    // draw from 0 to 32767, starting from state 1.
    std::uint32_t state = 1;
    int next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFFu);
    }
};

TEST(Gaussian, BoxMullerFromTwoDrawsBitForBit)
{
    restartRandom();
    Draws draws;
    bool floatDiffers = false;
    for (int i = 0; i < 2000; ++i) {
        int r1 = draws.next();
        // A zero first draw is drawn again, since log(0) would be minus infinity; the second draw
        // may be 0.
        while (r1 == 0) {
            r1 = draws.next();
        }
        const int r2 = draws.next();
        const float expected = exactGaussian(r1, r2);
        ASSERT_EQ(gaussianRandom(), expected) << "value " << i;
        floatDiffers = floatDiffers || floatGaussian(r1, r2) != expected;
    }
    EXPECT_TRUE(floatDiffers) << "float arithmetic would go unnoticed";
}

TEST(Gaussian, ValuesStayWithinTheirBound)
{
    restartRandom();
    for (int i = 0; i < 100000; ++i) {
        const float g = gaussianRandom();
        // u1 is at least 1/32768, so sqrt(-2 log u1) is at most about 4.56, and the sine factor is
        // at most 1 in size.
        ASSERT_LE(std::fabs(g), 4.57f);
    }
}

// ----------------------------------------------------------------- Noise

// What a noise node yields: gaussian values scaled and drawn again while
// beyond +-1.
float redrawnNoise(float amplitude)
{
    // Each try takes a fresh gaussian; the product is rounded once from double and kept only when
    // it lies within +-1.
    for (;;) {
        const float n = static_cast<float>(static_cast<double>(gaussianRandom()) * static_cast<double>(amplitude));
        if (std::fabs(n) <= 1.0f) {
            return n;
        }
    }
}

TEST(Noise, RedrawsValuesBeyondOneInsteadOfClipping)
{
    const NoteSignals state;
    for (float amplitude : {1.0f, 0.5f, 3.0f}) {
        SCOPED_TRACE(amplitude);
        restartRandom();
        std::vector<float> expected;
        for (int i = 0; i < 2000; ++i) {
            expected.push_back(redrawnNoise(amplitude));
        }
        restartRandom();
        InstrumentTree node = noise(amplitude);
        const std::vector<float> out = samples(*node, state, 2000);
        EXPECT_EQ(out, expected);
        for (float n : out) {
            ASSERT_LT(std::fabs(n), 1.0f);  // a clipped value would be exactly +-1
        }
    }
}

TEST(Noise, SmallAmplitudesTakeExactlyTwoDrawsPerSample)
{
    // At amplitude 0.2 the largest value is about 0.2 x 4.56 = 0.91, so no redraw happens. Each
    // sample takes r1, plus any skipped zeros, and r2.
    InstrumentTree node = noise(0.2f);
    restartRandom();
    samples(*node, NoteSignals{}, 1000);
    Draws draws;
    int used = 0;
    for (int i = 0; i < 1000; ++i) {
        // Skipped zero draws are counted along with the two used. A total of exactly 2000 shows no
        // zero came up, and matching nextRandom shows the node drew nothing more.
        while (draws.next() == 0) {
            ++used;
        }
        draws.next();
        used += 2;
    }
    EXPECT_EQ(used, 2000);
    EXPECT_EQ(nextRandom(), draws.next());
}

TEST(Noise, ZeroAmplitudeIsSilentButStillDraws)
{
    // 0 times any gaussian is 0, inside +-1, so one gaussian is still drawn, two draws when the
    // first is non-zero.
    InstrumentTree node = noise(0.0f);
    restartRandom();
    EXPECT_EQ(node->sample(NoteSignals{}), 0.0f);
    EXPECT_EQ(nextRandom(), 6334);  // the third value of the sequence
}

TEST(Noise, DrawsBeforeReadingInputZero)
{
    // Input 0 takes a draw of its own: the node's draws must come first.
    InstrumentTree node = noise(0.5f).in(0, probe([](const NoteSignals&) {
        return static_cast<float>(nextRandom());
    }));
    restartRandom();
    // Replays the node's order: the noise value first, then the probe's own draw as the level,
    // multiplied in double and rounded.
    const float n = redrawnNoise(0.5f);
    const float level = static_cast<float>(nextRandom());
    const float expected = static_cast<float>(static_cast<double>(level) * static_cast<double>(n));
    restartRandom();
    EXPECT_EQ(node->sample(NoteSignals{}), expected);
}

TEST(Noise, IsTheSameOnEveryRun)
{
    InstrumentTree node = noise(1.0f);
    restartRandom();
    const std::vector<float> first = samples(*node, NoteSignals{}, 500);
    restartRandom();
    EXPECT_EQ(samples(*node, NoteSignals{}, 500), first);
}

TEST(Noise, NonFiniteAmplitudesEndTheRedrawLoop)
{
    restartRandom();
    // redrawnNoise cannot model these cases: its loop ends only when fabs(n) <= 1, which NaN never
    // satisfies.
    InstrumentTree nan = noise(std::nanf(""));
    EXPECT_TRUE(std::isnan(nan->sample(NoteSignals{})));
    // Infinite values are drawn again until a zero gaussian gives NaN (0 x inf).
    InstrumentTree inf = noise(INFINITY);
    const float n = inf->sample(NoteSignals{});
    EXPECT_TRUE(std::isnan(n) || n == 0.0f);
}

}  // namespace
