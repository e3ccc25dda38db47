// The fast noise drawer gives the values and leaves the generator where the
// noise node's own redraw loop does, for every kind of amplitude: small ones
// that never redraw, ordinary ones, the huge ones where only a draw with a
// zero sine passes, and the non-finite ones.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "synth/block_kernels.h"
#include "synth/noise_drawer.h"
#include "synth/random.h"
#include "synth/simple_nodes.h"

namespace {

// What was drawn, along with the generator state afterwards. Comparing the state catches a path
// that gives the right values but uses a different number of random draws.
struct Drawn {
    std::vector<float> values;
    unsigned state;
};

// Values are compared bit for bit, so NaN results and signed zeros compare as equal only when they
// are identical.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Drawn drawPlainly(float amplitude, int count)
{
    // Both paths restart the generator first, so they draw from the same point in the sequence.
    restartRandom();
    Instrument_Noise node;
    node.amplitude = amplitude;
    Drawn drawn;
    for (int i = 0; i < count; ++i) {
        drawn.values.push_back(node.draw());
    }
    drawn.state = randomState();
    return drawn;
}

Drawn drawFast(float amplitude, int count, bool inARow)
{
    restartRandom();
    NoiseDrawer drawer(amplitude);
    Drawn drawn;
    if (inARow) {
        drawn.values.resize(static_cast<std::size_t>(count));
        // drawMany fills a presized buffer in one call. The other branch draws one value at a
        // time, and both must match the node's own loop.
        drawer.drawMany(drawn.values.data(), static_cast<std::uint32_t>(count));
    } else {
        for (int i = 0; i < count; ++i) {
            drawn.values.push_back(drawer.draw());
        }
    }
    drawn.state = randomState();
    return drawn;
}

}  // namespace

TEST(NoiseDrawer, DrawsWhatTheRedrawLoopDraws)
{
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float amplitude;
        int draws;
        bool scans;
    } cases[] = {
        {0.0f, 3000, false},  {0.1f, 3000, false},   {0.219f, 3000, false}, {0.5f, 3000, false},
        {1.0f, 3000, false},  {-3.0f, 3000, false},  {40.0f, 2000, false},  {1000.0f, 400, false}, {1e4f, 400, true},
        {3e5f, 200, true},    {1e6f, 200, true},    {1e10f, 100, true},    {1e30f, 100, true},    {-1e30f, 100, true},
        {inf, 100, true},     {std::numeric_limits<float>::quiet_NaN(), 3000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude);
        const Drawn expected = drawPlainly(c.amplitude, c.draws);
        // Only the amplitudes from 1e4 up, including infinity and -1e30, make the drawer scan;
        // small values and NaN do not.
        EXPECT_EQ(NoiseDrawer(c.amplitude).scans(), c.scans);
        for (bool inARow : {false, true}) {
            const Drawn actual = drawFast(c.amplitude, c.draws, inARow);
            ASSERT_EQ(expected.values.size(), actual.values.size());
            for (std::size_t i = 0; i < expected.values.size(); ++i) {
                ASSERT_TRUE(sameBits(expected.values[i], actual.values[i]))
                    << "draw " << i << (inARow ? " in a row" : "") << ": " << expected.values[i] << " expected, "
                    << actual.values[i];
            }
            // The generator must end at the same state as the node's loop after the same number of
            // draws.
            EXPECT_EQ(expected.state, actual.state);
        }
    }
}

TEST(NoiseDrawer, GaussianFactorsAreThoseOfTheGaussianValue)
{
    // Every first value's radius and every second value's sine, against the
    // gaussian value drawn from them.
    for (int r1 = 1; r1 < 32768; r1 += 1) {
        const float expected = static_cast<float>(std::sqrt(static_cast<double>(static_cast<float>(
            static_cast<double>(static_cast<float>(std::log(static_cast<double>(static_cast<float>(r1 / 32768.0))))) *
            -2.0))));
        ASSERT_TRUE(sameBits(gaussianRadius(r1), expected)) << r1;
    }
    for (int r2 = 0; r2 < 32768; r2 += 1) {
        // The angle is rounded to float before the sine, and the sine is computed in double, then
        // rounded.
        const float angle = static_cast<float>(static_cast<double>(static_cast<float>(r2 / 32768.0)) * 6.283185005187988);
        const float expected = static_cast<float>(std::sin(static_cast<double>(angle)));
        ASSERT_TRUE(sameBits(gaussianSine(r2), expected)) << r2;
    }
}

TEST(NoiseDrawer, EveryKernelTableScansToTheSameState)
{
    const RandomWindow windows[] = {{0, 40000, 0, 32768}, {3, 16380, 8, 32765}, {200, 16000, 700, 32000}};
    for (const char* name : {"generic", "avx2", "avx512"}) {
        const BlockKernels* kernels = blockKernelsNamed(name);
        if (kernels == nullptr) {
            continue;
        }
        for (const RandomWindow& window : windows) {
            // For each window, both the plain and the tested kernels start from 12345 and scan 50
            // times. The step counts and the states must agree after every round; any kernel table
            // not available on this machine is skipped.
            std::uint32_t expected = 12345;
            std::uint32_t actual = 12345;
            for (int round = 0; round < 50; ++round) {
                const std::uint32_t expectedSteps = plainKernels.scanRandom(expected, window);
                const std::uint32_t actualSteps = kernels->scanRandom(actual, window);
                ASSERT_EQ(expectedSteps, actualSteps) << name << " round " << round;
                ASSERT_EQ(expected, actual) << name << " round " << round;
            }
        }
    }
}
