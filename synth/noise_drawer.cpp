#include "synth/noise_drawer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

#include "synth/random.h"

namespace {

constexpr int drawCount = 32768;

struct GaussianTables {
    std::array<float, drawCount> radius{};
    std::array<float, drawCount> sine{};
};

const GaussianTables& tables()
{
    static const GaussianTables built = [] {
        GaussianTables t;
        for (int r = 1; r < drawCount; ++r) {
            t.radius[static_cast<std::size_t>(r)] = gaussianRadius(r);
        }
        for (int r = 0; r < drawCount; ++r) {
            t.sine[static_cast<std::size_t>(r)] = gaussianSine(r);
        }
        return t;
    }();
    return built;
}

std::uint32_t stepBack(std::uint32_t state)
{
    // The multiplier's inverse modulo 2^32 undoes one step.
    constexpr std::uint32_t inverse = [] {
        std::uint32_t x = randomMultiplier;  // Newton's iteration for 1/a mod 2^32
        for (int i = 0; i < 5; ++i) {
            x *= 2u - randomMultiplier * x;
        }
        return x;
    }();
    static_assert(inverse * randomMultiplier == 1u);
    return (state - randomIncrement) * inverse;
}

// Scanning pays when at most this share of the second values can pass.
constexpr int scanShare = 64;
// Jumping from landmark to landmark pays for windows of at most this many
// values.
constexpr std::uint32_t jumpValues = 8;

// The generator's low 31 bits run through all 2^31 values in one cycle,
// and its value is bits 16 to 30: positions in the cycle are taken modulo
// 2^31, counted from the starting state 1.
constexpr std::uint32_t cycleMask = 0x7FFFFFFFu;
constexpr std::uint64_t cycleLength = std::uint64_t{1} << 31;

// How many steps lead from state `from` to state `to` (in their low 31
// bits). Bit by bit: once the low j bits agree, steps of 2^j keep them so,
// and the multiplier and increment of such a step follow from those of the
// step half as long.
std::uint32_t stepsBetween(std::uint32_t from, std::uint32_t to)
{
    std::uint32_t multiplier = randomMultiplier;
    std::uint32_t increment = randomIncrement;
    std::uint32_t steps = 0;
    for (std::uint32_t bit = 1; (from & cycleMask) != (to & cycleMask); bit <<= 1) {
        if ((from & bit) != (to & bit)) {
            from = from * multiplier + increment;
            steps |= bit;
        }
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
    }
    return steps;
}

// The state `steps` steps on.
std::uint32_t stepOn(std::uint32_t state, std::uint32_t steps)
{
    std::uint32_t multiplier = randomMultiplier;
    std::uint32_t increment = randomIncrement;
    for (; steps != 0; steps >>= 1) {
        if ((steps & 1u) != 0) {
            state = state * multiplier + increment;
        }
        increment = (multiplier + 1) * increment;
        multiplier *= multiplier;
    }
    return state;
}

// The positions in the cycle where the generator gives `value`, in order:
// the states whose bits 16 to 30 are the value.
const std::vector<std::uint32_t>& landmarksOf(std::uint32_t value)
{
    static std::mutex guard;
    static std::map<std::uint32_t, std::vector<std::uint32_t>> made;
    const std::lock_guard<std::mutex> lock(guard);
    std::vector<std::uint32_t>& positions = made[value];
    if (positions.empty()) {
        positions.resize(1u << 16);
        for (std::uint32_t low = 0; low < (1u << 16); ++low) {
            positions[low] = stepsBetween(1u, (value << 16) | low);
        }
        std::sort(positions.begin(), positions.end());
    }
    return positions;
}

}  // namespace

std::uint64_t NoiseDrawer::tableMemory()
{
    // The gaussian's factors, and the landmarks of the values of the one
    // window that is small enough for them (a larger amplitude's window
    // lies within a smaller one's).
    return sizeof(GaussianTables) + std::uint64_t{jumpValues} * (std::uint64_t{1} << 16) * sizeof(std::uint32_t);
}

NoiseDrawer::NoiseDrawer(float amplitude)
    : amplitude_(amplitude), radius_(tables().radius.data()), sine_(tables().sine.data())
{
    // The smallest radius (r1 = 32767) is the kindest: a second value that
    // fails with it fails with every first value, since the value grows with
    // the radius. So these are all the second values that can pass.
    const GaussianTables& t = tables();
    const float kindest = t.radius[drawCount - 1];
    std::uint32_t low = 0;
    std::uint32_t middleLow = drawCount;
    std::uint32_t middleHigh = 0;
    std::uint32_t high = drawCount;
    std::uint32_t passing = 0;
    for (std::uint32_t r2 = 0; r2 < drawCount; ++r2) {
        const float gaussian = static_cast<float>(static_cast<double>(kindest) *
                                                  static_cast<double>(t.sine[r2]));
        if (!passes(static_cast<float>(static_cast<double>(gaussian) * static_cast<double>(amplitude)))) {
            continue;
        }
        passing += 1;
        if (r2 < drawCount / 4) {
            low = r2;
        } else if (r2 < 3 * drawCount / 4) {
            middleLow = std::min(middleLow, r2);
            middleHigh = std::max(middleHigh, r2);
        } else {
            high = std::min(high, r2);
        }
    }
    // A first value of 0 is drawn again, which shifts the pairing of the
    // values after it: the window always takes 0.
    window_.low = low;
    window_.middleLow = middleLow;
    window_.middleSpan = middleLow <= middleHigh ? middleHigh - middleLow : 0;
    window_.high = high;
    const std::uint32_t windowSize = (low + 1) + (middleLow <= middleHigh ? middleHigh - middleLow + 1 : 0) +
                                     (drawCount - high);
    scans_ = passing > 0 && windowSize * scanShare <= drawCount;
    if (scans_ && windowSize <= jumpValues) {
        for (std::uint32_t v = 0; v < drawCount; ++v) {
            if (v <= low || v - window_.middleLow <= window_.middleSpan || v >= high) {
                landmarks_.push_back(&landmarksOf(v));
            }
        }
    }
}

std::uint32_t NoiseDrawer::stepsToWindow(std::uint32_t& state) const
{
    if (landmarks_.empty()) {
        return blockKernels().scanRandom(state, window_);
    }
    // The nearest landmark after the state's position, over all values.
    const std::uint32_t here = stepsBetween(1u, state);
    std::uint64_t nearest = cycleLength;
    for (const std::vector<std::uint32_t>* positions : landmarks_) {
        const auto next = std::upper_bound(positions->begin(), positions->end(), here);
        const std::uint64_t at = next != positions->end() ? *next : positions->front() + cycleLength;
        nearest = std::min(nearest, at - here);
    }
    const auto steps = static_cast<std::uint32_t>(nearest);
    state = stepOn(state, steps);
    return steps;
}

bool NoiseDrawer::passes(float value)
{
    // A NaN passes: it fails the limit test.
    return !(std::fabs(static_cast<double>(value)) > 1.0);
}

float NoiseDrawer::value(int r1, int r2) const
{
    const float gaussian = static_cast<float>(static_cast<double>(radius_[r1]) * static_cast<double>(sine_[r2]));
    return static_cast<float>(static_cast<double>(gaussian) * static_cast<double>(amplitude_));
}

float NoiseDrawer::draw()
{
    std::uint32_t state = randomState();
    const float noise = draw(state);
    setRandomState(state);
    return noise;
}

float NoiseDrawer::draw(std::uint32_t& state) const
{
    return scans_ ? drawByScanning(state) : drawOneByOne(state);
}

void NoiseDrawer::drawMany(float* values, std::uint32_t count)
{
    std::uint32_t state = randomState();
    for (std::uint32_t i = 0; i < count; ++i) {
        values[i] = draw(state);
    }
    setRandomState(state);
}

float NoiseDrawer::drawOneByOne(std::uint32_t& state) const
{
    auto next = [&state] {
        state = nextRandomState(state);
        return randomValue(state);
    };
    for (;;) {
        int r1 = 0;
        do {
            r1 = next();
        } while (r1 == 0);
        const float noise = value(r1, next());
        if (passes(noise)) {
            return noise;
        }
    }
}

float NoiseDrawer::drawByScanning(std::uint32_t& state) const
{
    // The generator's next value is a first value. Values outside the
    // window are neither 0 nor a second value that can pass, so up to the
    // next value in the window the draws pair up plainly and all fail.
    for (;;) {
        const std::uint32_t steps = stepsToWindow(state);
        const int found = randomValue(state);
        float noise;
        if (steps % 2 == 1) {
            // A first value: 0 is drawn again; any other is paired with the
            // next value.
            if (found == 0) {
                continue;
            }
            state = nextRandomState(state);
            noise = value(found, randomValue(state));
        } else {
            // A second value, paired with the value before it.
            noise = value(randomValue(stepBack(state)), found);
        }
        if (passes(noise)) {
            return noise;
        }
    }
}
