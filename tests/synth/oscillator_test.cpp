// The additive oscillator: waveforms, phase stepping and wrap, input order,
// and bit-exact agreement with the step-by-step double evaluation.

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "support/tree_builder.h"
#include "synth/random.h"

using namespace build;

namespace {

// Checks the additive oscillator node against hand-computed values. Each waveform function is
// probed at its corners and plateaus, the per-harmonic phase array is read back after sampling,
// and probe callbacks record when each input is read. Trees are built with the builder's osc(...)
// chain, and resetTree() runs before the first sample so every phase starts from the configured
// start phase. The last group reproduces the whole sine recurrence in double arithmetic, rounding
// to float wherever a value is stored, and demands exact equality over 44100 samples. Companion
// references, one in float arithmetic and one with a double 2π, confirm that the exact check is
// sharp enough to notice either mistake.
const double T = static_cast<double>(6.283185f);
// T is the float 6.283185f widened to double, so the references here step and wrap by the same
// constant. Tf and Pf are that period and its half as floats. Df is the width of each sloped edge
// of the square wave.
const float Tf = 6.283185f;
const float Pf = 3.1415925f;
const float Df = 0.005f;

// Steps one float toward -1e9 or 1e9, giving the neighbour just below or above a corner; the large
// targets only set the direction.
float justBelow(float x) { return std::nextafter(x, -1e9f); }
float justAbove(float x) { return std::nextafter(x, 1e9f); }

// Builds a 440 Hz oscillator with only harmonic 1 at full amplitude and resets it, so every phase
// starts from the builder's start phase before the first sample.
InstrumentTree fundamental(std::uint32_t waveform)
{
    InstrumentTree node = osc(waveform).base(440).harmonic(1, 1.0f);
    node->resetTree();
    return node;
}

// ------------------------------------------------------------- waveforms

TEST(OscWaveforms, FirstOutputsOfA440HzFundamental)
{
    // The sine row is sin of one, two and three phase steps of 440 x T / 44100, about 0.0627 each.
    // Saw rises as phase / Pf, triangle at twice that slope, and square has already passed its
    // first edge at Df and sits on -1.
    const struct {
        std::uint32_t waveform;
        std::vector<float> first;  // as printed, to seven decimals
    } cases[] = {
        {TypeCode::sine, {0.0626483f, 0.1250505f, 0.1869614f}},
        {TypeCode::saw, {0.0199546f, 0.0399093f, 0.0598639f}},
        {TypeCode::triangle, {0.0399093f, 0.0798186f, 0.1197279f}},
        {TypeCode::square, {-1.0f, -1.0f, -1.0f}},
    };
    const NoteSignals state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waveform);
        InstrumentTree node = fundamental(c.waveform);
        const std::vector<float> out = samples(*node, state, 3);
        for (std::size_t i = 0; i < out.size(); ++i) {
            // 0.5e-7 is half a unit in the seventh decimal, the precision the expected values were
            // printed to.
            EXPECT_NEAR(out[i], c.first[i], 0.5e-7) << "sample " << i;
        }
    }
}

// Square falls from 0 at phase 0 with slope -1/Df = -200 (so 0.001 gives -0.2) and reaches -1 at
// Df. Its middle edge crosses 0 at Pf, it holds +1 on the upper half, and its last edge returns to
// 0 at T.
TEST(OscWaveforms, SquareEdgesAndPlateaus)
{
    EXPECT_EQ(Instrument_Osc::square(0.0f), 0.0f);
    EXPECT_EQ(Instrument_Osc::square(Df), -1.0f);
    EXPECT_EQ(Instrument_Osc::square(1.0f), -1.0f);
    EXPECT_NEAR(Instrument_Osc::square(Pf), 0.0f, 1e-6);
    EXPECT_EQ(Instrument_Osc::square(4.0f), 1.0f);
    // T - Df is formed in double and rounded, so the point lands on the start of the last edge,
    // which still reads the plateau value +1.
    EXPECT_EQ(Instrument_Osc::square(static_cast<float>(T - static_cast<double>(Df))), 1.0f);
    EXPECT_NEAR(Instrument_Osc::square(0.001f), -0.2f, 0.5e-6);
    // One float step near 6.28 is about 4.8e-7; at slope 200 that leaves the last float below Tf
    // within 1e-4 of 0, not exactly 0.
    EXPECT_NEAR(Instrument_Osc::square(justBelow(Tf)), 0.0f, 1e-4);
}

TEST(OscWaveforms, SquareEdgesMeetThePlateausWithoutAStep)
{
    // Neighbouring floats straddling each corner differ by at most the slope
    // times one step of the float.
    const float corners[] = {Df, static_cast<float>(static_cast<double>(Pf) - static_cast<double>(Df)),
                             static_cast<float>(static_cast<double>(Pf) + static_cast<double>(Df)),
                             static_cast<float>(T - static_cast<double>(Df))};
    for (float corner : corners) {
        const float below = Instrument_Osc::square(justBelow(corner));
        const float above = Instrument_Osc::square(justAbove(corner));
        // The two neighbours are two float steps apart, under 1e-6 near 6.28; times slope 200 that
        // stays below 2e-4 unless the value jumps at the corner.
        EXPECT_NEAR(below, above, 2e-4) << corner;
    }
}

// Saw is phase / Pf up to Pf - Df, about 0.99841 there. The falling edge then starts at exactly 1,
// a step of about 0.0016, and passes 0 at Pf. Past the edge saw reads phase / Pf - 2, so 4 gives
// about -0.727 and the ramp climbs back to 0 at T.
TEST(OscWaveforms, SawRampsStepSlightlyAtTheEdge)
{
    const float edgeStart = static_cast<float>(static_cast<double>(Pf) - static_cast<double>(Df));
    EXPECT_EQ(Instrument_Osc::saw(0.0f), 0.0f);
    EXPECT_NEAR(Instrument_Osc::saw(edgeStart), 0.99841f, 0.5e-5);
    EXPECT_NEAR(Instrument_Osc::saw(justAbove(edgeStart)), 1.0f, 1e-4);
    EXPECT_NEAR(Instrument_Osc::saw(Pf), 0.0f, 1e-6);
    EXPECT_NEAR(Instrument_Osc::saw(justBelow(Tf)), 0.0f, 1e-6);
    EXPECT_NEAR(Instrument_Osc::saw(4.0f), 4.0 / static_cast<double>(Pf) - 2.0, 1e-7);
}

// Triangle is 2 x phase / Pf near 0 and peaks at exactly 1 at Pf / 2. At 4.712389, three quarters
// of the period, it reads -1.0000001 to seven decimals, just beyond -1.
TEST(OscWaveforms, TrianglePeaksAndTroughs)
{
    EXPECT_EQ(Instrument_Osc::triangle(0.0f), 0.0f);
    EXPECT_EQ(Instrument_Osc::triangle(Pf / 2.0f), 1.0f);
    EXPECT_NEAR(Instrument_Osc::triangle(4.712389f), -1.0000001f, 0.5e-7);
    EXPECT_NEAR(Instrument_Osc::triangle(justBelow(Tf)), 0.0f, 1e-6);
}

TEST(OscWaveforms, ReduceAnyPhaseIntoOnePeriod)
{
    // Whole periods are dropped, so adding T changes a value by no more than
    // the rounding of the larger phase.
    const float phases[] = {0.3f, 1.0f, 2.0f, 3.0f, 4.0f, 5.5f};
    for (float phase : phases) {
        // phase + 3T is formed in double and rounded once, so the only difference from phase is
        // that rounding times the waveform's slope. None of these phases lies on a square edge, so
        // square compares plateau values.
        const float later = static_cast<float>(static_cast<double>(phase) + 3.0 * T);
        EXPECT_NEAR(Instrument_Osc::saw(later), Instrument_Osc::saw(phase), 1e-5) << phase;
        EXPECT_NEAR(Instrument_Osc::triangle(later), Instrument_Osc::triangle(phase), 1e-5) << phase;
        EXPECT_NEAR(Instrument_Osc::square(later), Instrument_Osc::square(phase), 1e-5) << phase;
    }
}

// The period count is phase / T truncated toward zero, so a phase in (-T, 0) is kept as it is and
// evaluated by the first row. That row gives saw = phase / Pf, triangle = 2 x phase / Pf and
// square = -phase / Df, so -0.5 gives +100, far outside the wave's range.
TEST(OscWaveforms, NegativePhasesFollowTheFirstRow)
{
    const double p = static_cast<double>(Pf);
    EXPECT_NEAR(Instrument_Osc::saw(-1.0f), -1.0 / p, 1e-7);
    EXPECT_NEAR(Instrument_Osc::triangle(-1.0f), -2.0 / p, 1e-7);
    EXPECT_NEAR(Instrument_Osc::square(-0.5f), 100.0, 1e-4);
    // -7 lies one period down: reduced to -7 + T.
    EXPECT_NEAR(Instrument_Osc::square(-7.0f), (7.0 - T) * 200.0, 1e-3);
}

TEST(OscWaveforms, PhasesBeyondTheInt32RangeCountInt32MinPeriods)
{
    // phase / T does not fit an int32: n = INT32_MIN, and w = single(phase -
    // n x T) is a huge value that falls to the last row.
    const double p = static_cast<double>(Pf);
    const double d = static_cast<double>(Df);
    bool unroundedDiffers = false;
    for (int i = 0; i < 200; ++i) {
        // Phases from 1e12 up in 200 steps of 1.37e9, all far above 2147483647 x T (about
        // 1.35e10), so the period count cannot fit.
        const float phase = 1e12f + static_cast<float>(i) * 1.37e9f;
        // With n = INT32_MIN, subtracting n x T adds 2147483648 x T in double. unroundedDiffers
        // then records whether skipping the rounding to float in w would change any square value.
        const double unrounded = static_cast<double>(phase) + 2147483648.0 * T;
        const double w = static_cast<double>(static_cast<float>(unrounded));
        const float saw = static_cast<float>(w / p - 2.0);
        const float square = static_cast<float>(1.0 - (w - T + d) * (1.0 / d));
        EXPECT_EQ(Instrument_Osc::saw(phase), saw) << phase;
        EXPECT_EQ(Instrument_Osc::square(phase), square) << phase;
        unroundedDiffers = unroundedDiffers || static_cast<float>(1.0 - (unrounded - T + d) * (1.0 / d)) != square;
    }
    EXPECT_TRUE(unroundedDiffers) << "the reduced phase must be rounded to float";

    EXPECT_TRUE(std::isnan(Instrument_Osc::square(std::nanf(""))));
    EXPECT_EQ(Instrument_Osc::saw(INFINITY), INFINITY);
}

// ------------------------------------------------------- phase stepping

TEST(OscPhases, EveryHarmonicAdvancesWhateverItsAmplitude)
{
    // No harmonic is set, so every amplitude is 0 and the output is 0, yet each harmonic still
    // steps. Harmonic k advances by k x 440 x T / 44100, 0.0626894 for k = 1 and twice that for k
    // = 2.
    InstrumentTree node = osc(TypeCode::sine).base(440);  // all amplitudes 0
    node->resetTree();
    const auto& o = static_cast<const Instrument_Osc&>(*node);
    const NoteSignals state;
    EXPECT_EQ(node->sample(state), 0.0f);
    EXPECT_NEAR(o.phases[0], 0.0626894f, 0.5e-7);
    EXPECT_NEAR(o.phases[1], 2 * 0.0626894f, 1e-7);
    // The phases rise with k only while k x 0.0627 stays below T, since a phase that reaches T
    // wraps.
    for (std::size_t k = 1; k < o.phases.size(); ++k) {
        EXPECT_GT(o.phases[k], o.phases[k - 1]);
    }
}

TEST(OscPhases, ResetSetsEveryPhaseToTheStartPhase)
{
    InstrumentTree node = osc(TypeCode::saw).base(300).phase(1.25f);
    auto& o = static_cast<Instrument_Osc&>(*node);
    // Fills every phase with a value no reset gives, so a reset that skipped any harmonic would
    // show.
    o.phases.fill(9.0f);
    node->resetTree();
    for (float phase : o.phases) {
        EXPECT_EQ(phase, 1.25f);
    }
}

TEST(OscPhases, APhaseThatReachesTExactlyWrapsToZero)
{
    // With base 0 the step is 0 and the phase stays at exactly Tf. The wrap test is >= T, so the
    // phase drops to 0 and the sine reads exactly 0.
    InstrumentTree node = osc(TypeCode::sine).base(0).phase(Tf).harmonic(1, 1.0f);
    node->resetTree();
    const NoteSignals state;
    EXPECT_EQ(node->sample(state), 0.0f);
    EXPECT_EQ(static_cast<const Instrument_Osc&>(*node).phases[0], 0.0f);
}

// Harmonic 2 steps by 60000 x T / 44100, about 8.55, and one wrap removes only T, so the phase
// grows by about 2.27 per sample and passes 10 well within ten samples. Only harmonic 2 sounds, so
// the output equals saw of its phase.
TEST(OscPhases, LoseAtMostOnePeriodPerSample)
{
    // Harmonic 2 of 30 kHz steps by more than T, so its phase keeps growing.
    InstrumentTree node = osc(TypeCode::saw).base(30000).harmonic(2, 1.0f);
    node->resetTree();
    const auto& o = static_cast<const Instrument_Osc&>(*node);
    const NoteSignals state;
    float previous = o.phases[1];
    for (int i = 0; i < 10; ++i) {
        const float out = node->sample(state);
        EXPECT_GT(o.phases[1], previous);
        EXPECT_EQ(out, Instrument_Osc::saw(o.phases[1]));
        previous = o.phases[1];
    }
    EXPECT_GT(o.phases[1], 10.0f);
}

TEST(OscPhases, ANegativeFrequencyFactorRunsBackwardWithoutWrapping)
{
    // Input 1 multiplies the frequency, so amplify(-1) makes each step about -0.0627. The wrap
    // only checks >= T, so after 200 samples harmonic 1's phase sits near -12.5 and is never
    // folded back.
    InstrumentTree node = osc(TypeCode::triangle).base(440).harmonic(1, 1.0f).in(1, amplify(-1.0f));
    node->resetTree();
    const auto& o = static_cast<const Instrument_Osc&>(*node);
    const NoteSignals state;
    samples(*node, state, 200);
    EXPECT_LT(o.phases[0], -10.0f);
}

TEST(OscPhases, NonFiniteFrequenciesGiveNotANumberEvenWhenSilent)
{
    const NoteSignals state;
    for (std::uint32_t waveform : {TypeCode::sine, TypeCode::saw, TypeCode::triangle, TypeCode::square}) {
        for (float factor : {std::nanf(""), INFINITY}) {
            // Every amplitude is 0, yet the non-finite factor still reaches the output. A NaN or
            // infinite phase gives a NaN or infinite waveform value (saw of infinity is infinity),
            // and 0 times either is NaN.
            InstrumentTree node = osc(waveform).base(440).in(1, amplify(factor));
            node->resetTree();
            EXPECT_TRUE(std::isnan(node->sample(state))) << waveform << " " << factor;
        }
    }
}

// ------------------------------------------------------------ the inputs

TEST(OscInputs, InputOneScalesFrequencyAndInputZeroTheOutput)
{
    const NoteSignals state;
    InstrumentTree plain = osc(TypeCode::sine).base(880).harmonic(1, 1.0f);
    // Input 1 at 2 turns 440 Hz into plain's 880 Hz, since k x 440 x 2 equals k x 880 exactly.
    // Input 0 at 0.5 halves the output, and halving in binary is exact, so exact equality can be
    // demanded.
    InstrumentTree driven = osc(TypeCode::sine).base(440).harmonic(1, 1.0f)
                                .in(1, amplify(2.0f)).in(0, amplify(0.5f));
    plain->resetTree();
    driven->resetTree();
    for (int i = 0; i < 100; ++i) {
        const float expected = static_cast<float>(0.5 * static_cast<double>(plain->sample(state)));
        EXPECT_EQ(driven->sample(state), expected) << "sample " << i;
    }
}

TEST(OscInputs, ReadsInputOneBeforeTheHarmonicsAndInputZeroAfter)
{
    std::vector<std::string> order;
    Instrument_Osc* node = nullptr;
    InstrumentTree tree = osc(TypeCode::sine).base(440).harmonic(1, 1.0f)
        .in(0, probe([&](const NoteSignals&) {
            // Each probe tells from harmonic 1's phase whether the harmonics have stepped: the
            // phase is 0 before the step and about 0.0627 after. The empty NoteSignals and default
            // start phase keep that distinction clear. Input 2 is not read, so it adds no entry.
            order.push_back(node->phases[0] > 0.0f ? "input 0 after" : "input 0 before");
            return 1.0f;
        }))
        .in(1, probe([&](const NoteSignals&) {
            order.push_back(node->phases[0] > 0.0f ? "input 1 after" : "input 1 before");
            return 1.0f;
        }))
        .in(2, probe([&](const NoteSignals&) {
            order.push_back("input 2");
            return 1.0f;
        }));
    // The tree is built before node can point into it, and sampling happens only below, so the
    // probes see the pointer set.
    node = static_cast<Instrument_Osc*>(tree.get());
    tree->resetTree();
    tree->sample(NoteSignals{});
    EXPECT_EQ(order, (std::vector<std::string>{"input 1 before", "input 0 after"}));
}

TEST(OscInputs, NoiseOnTheFrequencyInputDrawsBeforeNoiseOnTheLevel)
{
    // Draw the two noise streams alternately, frequency first, then replay
    // them into an oscillator without noise: the outputs must agree.
    const NoteSignals state;
    const int count = 50;
    InstrumentTree frequencyNoise = noise(0.5f);
    InstrumentTree levelNoise = noise(0.25f);
    std::vector<float> factors;
    std::vector<float> levels;
    // restartRandom reseeds the generator the noise nodes share, so this recording and the noisy
    // oscillator below start from the same point in one sequence.
    restartRandom();
    for (int i = 0; i < count; ++i) {
        factors.push_back(frequencyNoise->sample(state));
        levels.push_back(levelNoise->sample(state));
    }

    std::size_t at = 0;
    // Both probes index by at, which the loop below advances, so sample at replays the pair drawn
    // at step at.
    InstrumentTree replay = osc(TypeCode::sine).base(440).harmonic(1, 1.0f)
        .in(1, probe([&](const NoteSignals&) { return factors[at]; }))
        .in(0, probe([&](const NoteSignals&) { return levels[at]; }));
    InstrumentTree noisy = osc(TypeCode::sine).base(440).harmonic(1, 1.0f)
        .in(1, noise(0.5f)).in(0, noise(0.25f));
    replay->resetTree();
    noisy->resetTree();
    restartRandom();
    for (at = 0; at < static_cast<std::size_t>(count); ++at) {
        ASSERT_EQ(noisy->sample(state), replay->sample(state)) << "sample " << at;
    }
}

// ---------------------------------------------- exact double evaluation

// The oscillator recurrence for a sine with empty inputs, evaluated step by
// step in double and rounded to float where the value is stored.
std::vector<float> exactSine(float base, std::vector<float> amplitudes, int count,
                             float factor = 1.0f)
{
    amplitudes.resize(Instrument_Osc::harmonicCount, 0.0f);  // silent harmonics run too
    std::vector<float> phases(amplitudes.size(), 0.0f);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t h = 0; h < amplitudes.size(); ++h) {
            const double k = static_cast<double>(h + 1);
            // k x base x factor is formed in double and rounded once to float. The step x x T /
            // 44100 is then added to the phase in double and rounded again.
            const float x = static_cast<float>(k * static_cast<double>(base) * static_cast<double>(factor));
            const float p = static_cast<float>(static_cast<double>(phases[h]) +
                                               static_cast<double>(x) * T / 44100.0);
            // One wrap subtracts T once, compared in double, so a harmonic stepping more than T
            // per sample keeps growing.
            phases[h] = static_cast<double>(p) >= T ? static_cast<float>(static_cast<double>(p) - T) : p;
            const float v = static_cast<float>(std::sin(static_cast<double>(phases[h])));
            // The sum is rounded after each harmonic, taken from 1 upward, so the order of the
            // terms is part of the expected bits.
            sum = static_cast<float>(static_cast<double>(amplitudes[h]) * static_cast<double>(v) +
                                     static_cast<double>(sum));
        }
        // With input 0 left empty the output level is 1; multiplying in double and rounding leaves
        // sum unchanged.
        out.push_back(static_cast<float>(1.0 * static_cast<double>(sum)));
    }
    return out;
}

// The same recurrence done the naive way: float arithmetic throughout.
std::vector<float> floatSine(float base, const std::vector<float>& amplitudes, int count,
                             float factor = 1.0f)
{
    std::vector<float> phases(amplitudes.size(), 0.0f);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t h = 0; h < amplitudes.size(); ++h) {
            // Each float operation here rounds on its own, unlike exactSine's double steps, and
            // the silent harmonics beyond the given amplitudes are not run.
            phases[h] += static_cast<float>(h + 1) * base * factor * Tf / 44100.0f;
            if (phases[h] >= Tf) {
                phases[h] -= Tf;
            }
            sum += amplitudes[h] * std::sin(phases[h]);
        }
        out.push_back(sum);
    }
    return out;
}

// The same recurrence with the true 2*pi instead of the single-precision T.
std::vector<float> trueTwoPiSine(float base, const std::vector<float>& amplitudes, int count)
{
    // Doubling std::numbers::pi in double gives a period slightly different from T; trueTwoPiSine
    // applies no frequency factor.
    const double twoPi = 2.0 * std::numbers::pi;
    std::vector<float> phases(amplitudes.size(), 0.0f);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (std::size_t h = 0; h < amplitudes.size(); ++h) {
            const float x = static_cast<float>(static_cast<double>(h + 1) * static_cast<double>(base));
            const float p = static_cast<float>(static_cast<double>(phases[h]) +
                                               static_cast<double>(x) * twoPi / 44100.0);
            phases[h] = static_cast<double>(p) >= twoPi ? static_cast<float>(static_cast<double>(p) - twoPi) : p;
            const float v = static_cast<float>(std::sin(static_cast<double>(phases[h])));
            sum = static_cast<float>(static_cast<double>(amplitudes[h]) * static_cast<double>(v) +
                                     static_cast<double>(sum));
        }
        out.push_back(sum);
    }
    return out;
}

// One reference run: the base frequency, amplitudes for harmonics 1 upward (exactSine pads them
// with zeros), and the value fed to input 1 through amplify.
struct ExactCase {
    float base;
    std::vector<float> amplitudes;
    float factor = 1.0f;  // on input 1
};

// The cases cover a lone fundamental, many harmonics with mixed amplitudes, a low base with a
// silent harmonic, an uneven base, and two pitch ratios on input 1. exactCases[5] must show the
// double rounding in k x base x factor.
const ExactCase exactCases[] = {
    {440.0f, {1.0f}},
    {440.0f, {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.3f, 0.2f, 0.1f, 0.05f, 0.7f, 0.01f, 0.02f, 0.9f}},
    {27.5f, {0.3f, 0.0f, 0.6f}},
    {1234.567f, {0.8f, 0.1f}},
    // Pitch ratios on input 1; with a base of full precision k x base x
    // factor rounds differently when its first product is rounded too.
    {440.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 1.0594631f},
    {261.6256f, {0.2f, 0.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f}, 0.6674199f},
};

// k x base x factor rounded from a float product instead of a double one.
bool floatProductDiffers(const ExactCase& c)
{
    // Returns true as soon as one listed harmonic's float product, rounded after each
    // multiplication, differs from the double product rounded once. Only harmonics with an
    // amplitude entry are checked.
    for (std::size_t h = 0; h < c.amplitudes.size(); ++h) {
        const float k = static_cast<float>(h + 1);
        const double exact = static_cast<double>(k) * static_cast<double>(c.base) * static_cast<double>(c.factor);
        const float roundedTwice = k * c.base * c.factor;
        if (roundedTwice != static_cast<float>(exact)) {
            return true;
        }
    }
    return false;
}

TEST(OscExact, MatchesTheDoubleEvaluationBitForBit)
{
    // Each case runs for 44100 samples, and ASSERT_EQ ends the test at the first differing sample
    // instead of printing thousands of failures.
    const int count = 44100;
    const NoteSignals state;
    for (const ExactCase& c : exactCases) {
        SCOPED_TRACE(c.base);
        OscBuilder b = osc(TypeCode::sine);
        b.base(c.base);
        for (std::size_t h = 0; h < c.amplitudes.size(); ++h) {
            b.harmonic(static_cast<int>(h + 1), c.amplitudes[h]);
        }
        // Input 1 is filled even when the factor is 1, so every case goes through the frequency
        // input that exactSine multiplies by.
        b.in(1, amplify(c.factor));
        InstrumentTree node = b;
        node->resetTree();
        const std::vector<float> expected = exactSine(c.base, c.amplitudes, count, c.factor);
        const std::vector<float> out = samples(*node, state, count);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(out[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)]) << "sample " << i;
        }
    }
}

TEST(OscExact, FloatArithmeticOrTheTrueTwoPiWouldGiveOtherSamples)
{
    // Guards the reference above: the faults it must catch do show.
    const int count = 44100;
    for (const ExactCase& c : exactCases) {
        SCOPED_TRACE(c.base);
        const std::vector<float> expected = exactSine(c.base, c.amplitudes, count, c.factor);
        // The float version must differ somewhere in every case. The true-2π version is compared
        // only where the factor is 1, since it takes no factor.
        EXPECT_NE(floatSine(c.base, c.amplitudes, count, c.factor), expected);
        if (c.factor == 1.0f) {
            EXPECT_NE(trueTwoPiSine(c.base, c.amplitudes, count), expected);
        }
    }
    // Case 5 must show the gap, so the exact test would catch k x base x factor computed in float.
    EXPECT_TRUE(floatProductDiffers(exactCases[5]));
}

}  // namespace
