// Every vector table of block kernels that this machine runs gives the same
// bits as the plain kernels, on ordinary values and on the awkward ones
// (NaN, infinities, zeros of both signs, phases outside one turn, exact
// wraps, values out of the 16-bit and 32-bit ranges).

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "synth/block_kernels.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// Holds the float nearest below 2π, whose exact value as a double is the fullTurn constant used
// further down, so the float neighbours of T are where phases wrap.
const float T = 6.283185f;

// Equal bits, or both NaN (a NaN's sign and payload never reach a sample).
template <class V>
bool same(V a, V b)
{
    // Doubles take this branch too, while int16_t outputs go straight to the bit comparison.
    if constexpr (std::is_floating_point_v<V>) {
        if (std::isnan(a) && std::isnan(b)) {
            return true;
        }
    }
    // memcmp compares the bits, so 0.0f and -0.0f count as different here even though == would
    // call them equal.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class V>
void expectSame(const std::vector<V>& expected, const std::vector<V>& actual, const std::string& what)
{
    // ASSERT_* in a helper returns only from the helper, so the calling test keeps running after a
    // mismatch and its later comparisons still report.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The unary plus makes int16_t values print as integers, the same way as floats and
        // doubles.
        ASSERT_TRUE(same(expected[i], actual[i]))
            << what << " at " << i << ": " << +expected[i] << " expected, " << +actual[i];
    }
}

// Only names that blockKernelsNamed resolves on this machine are kept, so the list can hold fewer
// than three tables. The plain table is the reference and is not in it.
std::vector<const BlockKernels*> vectorTables()
{
    std::vector<const BlockKernels*> tables;
    for (const char* name : {"generic", "avx2", "avx512"}) {
        if (const BlockKernels* kernels = blockKernelsNamed(name)) {
            tables.push_back(kernels);
        }
    }
    return tables;
}

// Phases: mostly within one turn, and every kind of awkward value.
std::vector<float> phases(std::size_t count, unsigned seed)
{
    // A fixed seed makes each run of one build draw the same phases, so a failing index can be
    // reproduced.
    std::mt19937 random(seed);
    // Values are drawn from [0, T): clean phases stay within one turn, which the withinTurn flag
    // below depends on.
    std::uniform_real_distribution<float> turn(0.0f, T);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = turn(random);
    }
    return values;
}

std::vector<float> withAwkward(std::vector<float> values)
{
    // Covers both zeros, T and its float neighbours on each side, negative and far-off phases,
    // ±1e10 and 3e38, both infinities, NaN, the subnormal 1e-40f, and values around π, π/2 and
    // 3π/2.
    const float awkward[] = {0.0f, -0.0f, T, std::nextafter(T, 0.0f), std::nextafter(T, 10.0f), -T,
                             -0.001f, 7.0f, 1e10f, -1e10f, 3e38f, inf, -inf, notANumber, 1e-40f,
                             3.1415925f, 3.1365925f, 3.1465925f, 0.005f, 1.5707963f, 4.712389f};
    // Overwrites every seventh element. A vector of 8 gets only 0.0f at index 0 and -0.0f at index
    // 7, a vector of 1 gets only 0.0f, and 257 elements take all 21 values.
    for (std::size_t i = 0; i < std::size(awkward) && i * 7 < values.size(); ++i) {
        values[i * 7] = awkward[i];
    }
    return values;
}

// Runs a phase kernel of `kernels` and the plain one it must match from the
// same start, and compares the histories and the last phases.
using PhaseKernel = void (*)(float*, const double*, std::uint32_t, std::uint32_t, float*);
void expectSamePhases(PhaseKernel plain, PhaseKernel kernel, const std::vector<float>& start, const double* steps,
                      std::uint32_t count, const std::string& name)
{
    const auto lanes = static_cast<std::uint32_t>(start.size());
    std::vector<float> expectedPhase = start;
    std::vector<float> actualPhase = start;
    std::vector<float> expectedHistory(lanes * count);
    std::vector<float> actualHistory(lanes * count);
    // Each kernel advances its own copy of start in place, so both begin from identical phases.
    plain(expectedPhase.data(), steps, lanes, count, expectedHistory.data());
    kernel(actualPhase.data(), steps, lanes, count, actualHistory.data());
    // History is compared before the final phases. Because expectSame asserts only inside itself,
    // the phase check still runs after a history mismatch.
    expectSame(expectedHistory, actualHistory, name);
    expectSame(expectedPhase, actualPhase, name);
}

// Lanes whose phase lands exactly on the full turn, where it wraps to 0:
// one step short of it, two steps short, from 0 in half turns, and one step
// short with a step that the sum rounds onto the turn. Put at lanes
// `first` on: the same step on every sample, a tame start and tame steps.
void putLandingLanes(std::vector<float>& start, std::vector<double>& step, std::vector<double>& varying,
                     std::uint32_t first, std::uint32_t count)
{
    const double fullTurn = 6.283185005187988;
    const float shortOfTurn = std::nextafter(T, 0.0f);
    // Pairs of start phase and step. The float ulp below T is 2^-21, so one 2^-21 step lands on T,
    // and T - 2^-20 lands there after two steps. Half turns from 0 land after two steps, and
    // 3·2^-23 is three quarters of an ulp, which the sum rounds up onto T.
    const std::pair<float, double> landings[] = {
        {shortOfTurn, 0x1p-21}, {T - 0x1p-20f, 0x1p-21}, {0.0f, fullTurn / 2.0}, {shortOfTurn, 3 * 0x1p-23}};
    const auto lanes = static_cast<std::uint32_t>(start.size());
    // Writes lanes first to first + 3, so callers must have at least first + 4 lanes.
    for (std::uint32_t i = 0; i < std::size(landings); ++i) {
        const std::uint32_t l = first + i;
        start[l] = landings[i].first;
        step[l] = landings[i].second;
        for (std::uint32_t n = 0; n < count; ++n) {
            // The varying steps are laid out sample by sample, n * lanes + l, so this sets lane
            // l's step for every one of the count samples.
            varying[static_cast<std::size_t>(n) * lanes + l] = landings[i].second;
        }
    }
}

// Block lengths around the vector widths, to cover every tail.
const std::uint32_t lengths[] = {1, 3, 7, 8, 9, 15, 16, 17, 31, 100, 257};

}  // namespace

TEST(BlockKernels, HarmonicsAgreeWithThePlainKernels)
{
    for (const BlockKernels* kernels : vectorTables()) {
        for (std::uint32_t count : lengths) {
            for (bool awkward : {false, true}) {
                // Seeding by count gives each block length its own phases. The accumulator start
                // uses a different seed so it differs from the phases.
                const std::vector<float> clean = phases(count, count);
                const std::vector<float> phase = awkward ? withAwkward(clean) : clean;
                const std::vector<float> start = phases(count, count + 1);
                // Type 7 goes to addSineHarmonic and 8 to 10 to addWaveHarmonic, each compared on
                // the same inputs.
                for (std::uint32_t type : {7u, 8u, 9u, 10u}) {
                    std::vector<float> expected = start;
                    std::vector<float> actual = start;
                    // Clean phases all lie within one turn, which the caller may say.
                    const bool withinTurn = !awkward && count % 2 == 0;
                    if (type == 7) {
                        plainKernels.addSineHarmonic(expected.data(), phase.data(), 0.37f, count, false);
                        kernels->addSineHarmonic(actual.data(), phase.data(), 0.37f, count, withinTurn);
                    } else {
                        plainKernels.addWaveHarmonic(type, expected.data(), phase.data(), -1.25f, count, false);
                        kernels->addWaveHarmonic(type, actual.data(), phase.data(), -1.25f, count, withinTurn);
                    }
                    expectSame(expected, actual, std::string(kernels->name) + " wave " + std::to_string(type));
                }
            }
        }
    }
}

TEST(BlockKernels, PhasesAdvanceAsThePlainKernelsAdvanceThem)
{
    // The fixed lanes below reach index 13 (step[9] and landing lanes 10 to 13), so this needs 2 *
    // laneMultiple of at least 14.
    const std::uint32_t lanes = 2 * laneMultiple;
    const std::uint32_t count = 300;
    std::vector<double> step(lanes);
    std::vector<double> varying(lanes * count);
    for (std::uint32_t l = 0; l < lanes; ++l) {
        // From slow harmonics to ones above the sample rate, and odd ones.
        step[l] = (l + 1) * 440.0 * 6.283185005187988 / 44100.0 * (l % 5 == 4 ? 9.0 : 1.0);
    }
    // Lanes 5 to 9 get a zero, a negative, an infinite, a NaN and a huge step.
    step[5] = 0.0;
    step[6] = -0.3;
    step[7] = std::numeric_limits<double>::infinity();
    step[8] = std::numeric_limits<double>::quiet_NaN();
    step[9] = 1e300;
    for (std::uint32_t i = 0; i < lanes * count; ++i) {
        // Here i % lanes is the lane, so each lane's step wobbles by up to 1% around its fixed
        // value from sample to sample.
        varying[i] = step[i % lanes] * (1.0 + 0.01 * std::sin(i * 0.1));
    }
    std::vector<float> start = withAwkward(phases(lanes, 7));
    // This must come after the varying loop above, which would otherwise overwrite the landing
    // lanes' steps with wobbled ones.
    putLandingLanes(start, step, varying, 10, count);
    for (const BlockKernels* kernels : vectorTables()) {
        expectSamePhases(plainKernels.advancePhases, kernels->advancePhases, start, step.data(), count, kernels->name);
        expectSamePhases(plainKernels.advancePhasesVarying, kernels->advancePhasesVarying, start, varying.data(), count,
                         kernels->name);
    }
}

TEST(BlockKernels, TamePhasesAdvanceAsThePlainKernelsAdvanceThem)
{
    // Tame steps from 0 to a hair below a turn, the extremes included, from
    // phases anywhere within the turn.
    const std::uint32_t most = 5 * laneMultiple;
    const std::uint32_t count = 257;
    std::vector<double> step(most);
    const double T = 6.283185005187988;
    for (std::uint32_t l = 0; l < most; ++l) {
        // Golden-ratio fractional parts spread the steps over [0, T - 2^-19). For example, lane 1
        // gets about 0.618 · 6.283 ≈ 3.88.
        step[l] = (l * 0.6180339887 - static_cast<int>(l * 0.6180339887)) * (T - 0x1p-19);
    }
    step[0] = 0.0;
    step[1] = 0x1p-100;
    step[2] = T - 0x1p-19;
    step[3] = T / 2.0;
    step[4] = 1e-7;
    std::vector<float> start = phases(most, 9);
    start[5] = 0.0f;
    // Lanes 5 and 6 start exactly at 0 and one ulp below the turn.
    start[6] = std::nextafter(6.283185f, 0.0f);
    // Few lanes are stepped in registers, many in memory: every count of
    // lanes a bank gives up to the most.
    for (std::uint32_t lanes = laneMultiple; lanes <= most; lanes += laneMultiple) {
        std::vector<float> first(start.begin(), start.begin() + lanes);
        std::vector<double> steps(step.begin(), step.begin() + lanes);
        // A step per sample too, each sample's steps shuffled among the lanes.
        std::vector<double> varying(lanes * count);
        for (std::uint32_t i = 0; i < lanes * count; ++i) {
            // With i = n * lanes + l, this gives lane l the step steps[(7 * l + n) % lanes] at
            // sample n, so the same tame steps only change places.
            varying[i] = steps[(i * 7 + i / lanes) % lanes];
        }
        // The landing lanes occupy lanes 10 to 13, so they are added only once there are 14 lanes.
        if (lanes >= 14) {
            putLandingLanes(first, steps, varying, 10, count);
        }
        for (std::uint32_t l = 0; l < lanes; ++l) {
            // The tame kernels are only compared on tame input. If a value chosen above stopped
            // being tame, this fails before any kernel runs.
            ASSERT_TRUE(tamePhase(first[l]) && tamePhaseStep(steps[l])) << l;
        }
        for (const BlockKernels* kernels : vectorTables()) {
            const std::string name = std::string(kernels->name) + ", " + std::to_string(lanes) + " lanes";
            // The tame vector kernels must match the general plain kernels bit for bit.
            expectSamePhases(plainKernels.advancePhases, kernels->advanceTamePhases, first, steps.data(), count, name);
            expectSamePhases(plainKernels.advancePhasesVarying, kernels->advanceTamePhasesVarying, first,
                             varying.data(), count, name);
        }
    }
}

TEST(BlockKernels, PhaseStepsAreTheOscillatorsStepsAndKnowTheirTameness)
{
    // Frequency factors from ordinary to wild: the steps of harmonic 14 of
    // a 440 Hz base cross every border of tameness.
    const std::vector<float> factors = {1.0f, 0.5f, 2.0f, 0.0f, -0.0f, 1e-30f, 3.5f, 7.2f, 1e9f, -1.0f,
                                        std::numeric_limits<float>::infinity(), notANumber, 1.0594631f};
    for (const BlockKernels* kernels : vectorTables()) {
        for (std::size_t first = 0; first < factors.size(); ++first) {
            // Each pass drops one more leading factor, so counts run from 13 down to 1 and every
            // wild factor falls at many positions.
            const std::vector<float> factor(factors.begin() + static_cast<std::ptrdiff_t>(first), factors.end());
            const auto count = static_cast<std::uint32_t>(factor.size());
            for (double harmonicBase : {440.0, 14.0 * 440.0, 3.0 * 0.001f}) {
                std::vector<double> expected(count);
                std::vector<double> actual(count);
                // phaseSteps both fills the steps and returns whether they are tame, and both
                // results must agree.
                const bool expectedTame = plainKernels.phaseSteps(expected.data(), factor.data(), harmonicBase, count);
                const bool actualTame = kernels->phaseSteps(actual.data(), factor.data(), harmonicBase, count);
                expectSame(expected, actual, kernels->name);
                EXPECT_EQ(expectedTame, actualTame) << kernels->name << " from " << first;
            }
        }
    }
}

TEST(BlockKernels, ProductsSumsAndMixesAgreeWithThePlainKernels)
{
    for (const BlockKernels* kernels : vectorTables()) {
        for (std::uint32_t count : lengths) {
            const std::vector<float> a = withAwkward(phases(count, 3));
            const std::vector<float> b = phases(count, 4);
            // expected and actual are carried through the whole chain of operations, so each later
            // check also builds on all the earlier results.
            std::vector<float> expected = b;
            std::vector<float> actual = b;
            const std::string name = kernels->name;

            // Only a carries the awkward values, while b stays within one turn.
            plainKernels.multiply(expected.data(), a.data(), b.data(), count);
            kernels->multiply(actual.data(), a.data(), b.data(), count);
            expectSame(expected, actual, name + " multiply");

            plainKernels.multiplyBy(expected.data(), a.data(), -0.3f, count);
            kernels->multiplyBy(actual.data(), a.data(), -0.3f, count);
            expectSame(expected, actual, name + " multiplyBy");

            plainKernels.addInto(expected.data(), a.data(), count);
            kernels->addInto(actual.data(), a.data(), count);
            expectSame(expected, actual, name + " addInto");

            plainKernels.mixVoice(expected.data(), a.data(), b.data(), count);
            kernels->mixVoice(actual.data(), a.data(), b.data(), count);
            expectSame(expected, actual, name + " mixVoice");

            plainKernels.mixTerm(expected.data(), b.data(), count);
            kernels->mixTerm(actual.data(), b.data(), count);
            expectSame(expected, actual, name + " mixTerm");

            // The fade lengths lie above, among and below the block lengths.
            for (std::int32_t fade : {500, 37, 3}) {
                plainKernels.releaseTerms(expected.data(), a.data(), 0.8f, fade, count);
                kernels->releaseTerms(actual.data(), a.data(), 0.8f, fade, count);
                expectSame(expected, actual, name + " releaseTerms");
            }
        }
    }
}

TEST(BlockKernels, TransposeTurnsRowsIntoColumns)
{
    for (const BlockKernels* kernels : vectorTables()) {
        // Row counts fall around the vector widths and include one much larger case.
        for (std::uint32_t rows : {1u, 7u, 8u, 13u, 128u}) {
            // Rows are 32 floats apart, but 24 values per row are transposed and compared (24 *
            // rows outputs).
            const std::uint32_t stride = 32;
            std::vector<float> matrix(rows * stride);
            for (std::uint32_t i = 0; i < matrix.size(); ++i) {
                // Each element equals its index, so any element put in the wrong place changes the
                // bits.
                matrix[i] = static_cast<float>(i);
            }
            std::vector<float> expected(24 * rows);
            std::vector<float> actual(24 * rows);
            plainKernels.transpose(matrix.data(), rows, stride, 24, expected.data());
            kernels->transpose(matrix.data(), rows, stride, 24, actual.data());
            expectSame(expected, actual, kernels->name);
        }
    }
}

TEST(BlockKernels, ConversionTruncatesAndWrapsAsThePlainKernels)
{
    // Includes values beyond ±1, huge and non-finite values, both zeros, a tiny value, values just
    // inside ±1, and values around 65536.
    std::vector<float> mix = {0.5f, -0.5f, 1.5f, -1.5f, 3.2f, -3.2f, 1e6f, -1e6f, 65536.5f, 1e30f, -1e30f,
                              inf, -inf, notANumber, 0.0f, -0.0f, 1e-30f, 0.99999f, -0.99999f, 65535.0f, 65537.0f};
    for (int i = 0; i < 200; ++i) {
        // A ramp from -3.71 (i = 0) to 99 · 0.0371 ≈ 3.67 (i = 199).
        mix.push_back(static_cast<float>(i - 100) * 0.0371f);
    }
    for (const BlockKernels* kernels : vectorTables()) {
        // Both ends of the uint8_t master volume range are included, along with two values between
        // them.
        for (int volume : {0, 1, 80, 255}) {
            std::vector<std::int16_t> expected(mix.size());
            std::vector<std::int16_t> actual(mix.size());
            const auto masterVolume = static_cast<std::uint8_t>(volume);
            plainKernels.convertMix(expected.data(), mix.data(), masterVolume, static_cast<std::uint32_t>(mix.size()));
            kernels->convertMix(actual.data(), mix.data(), masterVolume, static_cast<std::uint32_t>(mix.size()));
            expectSame(expected, actual, kernels->name);
        }
    }
}

TEST(BlockKernels, ChoosesATableThisMachineRuns)
{
    // The plain and generic tables must always resolve and an unknown name must give null. The
    // automatically chosen table's name must also resolve back to a table.
    EXPECT_NE(blockKernelsNamed("plain"), nullptr);
    EXPECT_NE(blockKernelsNamed("generic"), nullptr);
    EXPECT_EQ(blockKernelsNamed("no such set"), nullptr);
    EXPECT_NE(blockKernelsNamed(blockKernels().name), nullptr);
}
