// The ADSR and breakpoint envelopes: level sequences, zero-length phases,
// clamping, and when input 0 is read.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/tree_builder.h"

using namespace build;

namespace {

// Levels of an envelope over an empty input 0 (which reads as 1.0), with
// `released` set from sample `releaseAt` on (-1: never).
std::vector<float> levels(InstrumentTree envelope, int count, int releaseAt = -1)
{
    // The tree is reset before the first sample, so each call starts the envelope from its initial
    // state and results do not depend on earlier calls.
    envelope->resetTree();
    NoteSignals state;
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        // The release flag is set sample by sample, so it turns on at index releaseAt and stays
        // on; a releaseAt of -1 leaves it off for the whole run.
        state.released = releaseAt >= 0 && i >= releaseAt;
        out.push_back(envelope->sample(state));
    }
    return out;
}

using Levels = std::vector<float>;

// ------------------------------------------------------------------ ADSR

TEST(Adsr, AttackDecaySustainThenReleaseOnNoteOff)
{
    // Traced: the attack steps by 1/4 to reach 1.0 at index 3. The decay steps by (0.5 - 1)/4 =
    // -0.125 down to 0.5 at index 7, and the level holds 0.5 at indices 8 and 9. From index 10 the
    // release steps by -0.5/4 = -0.125 to 0 and is then clamped there.
    const Levels expected = {0.25f, 0.5f, 0.75f, 1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.5f, 0.5f,
                             0.375f, 0.25f, 0.125f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(levels(adsr(4, 4, 0.5f, 4, 0), 16, 10), expected);
}

TEST(Adsr, GateLengthStartsTheReleaseOnTopOfTheDecay)
{
    // With a gate of 6, the release begins at index 6 while the decay still has two samples to go.
    // Both steps apply, so 0.75 - 0.125 - 0.125 = 0.5, then 0.25. After the decay ends, only the
    // release step is left: 0.125, then 0.
    const Levels expected = {0.25f, 0.5f, 0.75f, 1.0f, 0.875f, 0.75f, 0.5f, 0.25f, 0.125f, 0.0f, 0.0f};
    EXPECT_EQ(levels(adsr(4, 4, 0.5f, 4, 6), 11), expected);
}

TEST(Adsr, ReleaseDuringTheAttackAddsToTheAttackStep)
{
    // At index 2 the attack step and the release step add: 0.5 + 0.25 - 0.125 = 0.625. The attack
    // still ends after its fourth sample, at 0.75. The decay and release steps then add to -0.25
    // per sample until the clamp at 0.
    const Levels expected = {0.25f, 0.5f, 0.625f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
    EXPECT_EQ(levels(adsr(4, 4, 0.5f, 4, 0), 8, 2), expected);
}

TEST(Adsr, ZeroLengthPhases)
{
    struct {
        const char* what;
        InstrumentTree envelope;
        int releaseAt;
        Levels expected;
    } cases[] = {
        {"no attack: the decay starts from 0 and stays clamped there",
         adsr(0, 4, 0.5f, 4, 0), -1, {0, 0, 0, 0, 0, 0}},
        {"no decay: the level stays at its peak, not at the sustain level",
         adsr(2, 0, 0.5f, 4, 0), -1, {0.5f, 1, 1, 1, 1, 1}},
        {"no release: the level drops to 0 on the first release sample",
         adsr(2, 2, 0.5f, 0, 0), 5, {0.5f, 1, 0.75f, 0.5f, 0.5f, 0, 0}},
        {"no release and no sustain: 0 as well, never NaN",
         adsr(2, 2, 0.0f, 0, 0), 3, {0.5f, 1, 0.5f, 0, 0, 0}},
        {"no release, gate closed during the attack",
         adsr(4, 4, 0.5f, 0, 2), -1, {0.25f, 0.5f, 0, 0, 0, 0}},
        {"sustain above 1: the clamp holds 1 until the release",
         adsr(2, 2, 1.5f, 3, 0), 6, {0.5f, 1, 1, 1, 1, 1, 0.5f, 0, 0}},
    };
    // Each case moves its envelope into levels, so the table entry is left empty after the run;
    // SCOPED_TRACE names the case in any failure.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Levels out = levels(std::move(c.envelope),
                                  static_cast<int>(c.expected.size()), c.releaseAt);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Adsr, CountsAreUnsigned)
{
    // 3000000000 does not fit in an int32, so this catches any step computed from a signed count.
    InstrumentTree envelope = adsr(3000000000u, 0, 0.5f, 3000000000u, 0);
    envelope->resetTree();
    const auto& e = static_cast<const Instrument_ADSR&>(*envelope);
    // The expected steps are the double quotients 1/3e9 and -0.5/3e9, each rounded to float once.
    EXPECT_EQ(e.attackStep, static_cast<float>(1.0 / 3000000000.0));
    EXPECT_EQ(e.releaseStep, static_cast<float>(-0.5 / 3000000000.0));
    // Sample 0 is an attack sample even though 3e9 is negative as an int32.
    EXPECT_EQ(envelope->sample(NoteSignals{}), e.attackStep);
}

TEST(Adsr, StepsAreRoundedOnceFromDoubleQuotients)
{
    InstrumentTree envelope = adsr(3, 7, 0.3f, 11, 0);
    envelope->resetTree();
    const auto& e = static_cast<const Instrument_ADSR&>(*envelope);
    EXPECT_EQ(e.attackStep, static_cast<float>(1.0 / 3.0));
    // The sustain level is widened from float before the subtraction, so the expected decay step
    // is (0.3f - 1)/7 in double, rounded once; a float subtraction could round differently.
    EXPECT_EQ(e.decayStep, static_cast<float>((static_cast<double>(0.3f) - 1.0) / 7.0));
    EXPECT_EQ(e.releaseStep, static_cast<float>(-static_cast<double>(0.3f) / 11.0));
}

TEST(Adsr, ResetRestartsTheEnvelope)
{
    InstrumentTree envelope = adsr(4, 4, 0.5f, 4, 2);
    envelope->resetTree();
    // Twenty samples take the gate-2 envelope well into its release. After the second reset the
    // attack starts at 0.25 again, and the gate again closes at index 2 (0.5 + 0.25 - 0.125 =
    // 0.625).
    samples(*envelope, NoteSignals{}, 20);
    envelope->resetTree();
    EXPECT_EQ(samples(*envelope, NoteSignals{}, 3), (Levels{0.25f, 0.5f, 0.625f}));
}

TEST(Adsr, ReadsInputZeroAfterTheUpdateAndScalesIt)
{
    const Instrument_ADSR* envelope = nullptr;
    std::vector<float> seen;
    InstrumentTree tree = adsr(4, 4, 0.5f, 4, 0).in(0, probe([&](const NoteSignals&) {
        // The probe records the envelope's level at the moment input 0 is read. The recorded
        // levels match this sample's new level, not the previous one, so the update comes before
        // the read.
        seen.push_back(envelope->currentLevel);
        return 2.0f;
    }));
    envelope = static_cast<const Instrument_ADSR*>(tree.get());
    tree->resetTree();
    // The output is the level times the probe's 2.0: 0.25, 0.5 and 0.75 become 0.5, 1.0 and 1.5.
    EXPECT_EQ(samples(*tree, NoteSignals{}, 3), (Levels{0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(seen, (Levels{0.25f, 0.5f, 0.75f}));
}

// ---------------------------------------------------------------- Interp

const std::initializer_list<float> descendingPoints = {
    0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.4f, 0.3f};

TEST(Interp, RampsBetweenPointsAndKeepsTheLastStep)
{
    // A duration of 30 gives ramps 2 samples long: 0 to 1 gives 0.5 and 1.0, and 1 to 0.5 gives
    // 0.75 and 0.5. The eleven flat ramps between the 0.5 points fill indices 4 to 25. The ramps
    // to 0.4 and to 0.3 then end at index 29.
    const Levels out = levels(interp(30, descendingPoints), 60);
    EXPECT_EQ(Levels(out.begin(), out.begin() + 4), (Levels{0.5f, 1.0f, 0.75f, 0.5f}));
    for (int i = 4; i < 26; ++i) {
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.5f) << i;
    }
    EXPECT_NEAR(out[29], 0.3f, 1e-6);
    // The last ramp's step goes on until the clamp at 0.
    const float step = static_cast<float>(static_cast<double>(0.3f - 0.4f) / 2.0);
    for (int i = 30; i < 36; ++i) {
        // Past the last point the step of -0.05 goes on: 0.3 falls to about 0 by index 35, and
        // from index 36 the clamp holds 0.
        EXPECT_NEAR(out[static_cast<std::size_t>(i)], 0.3 + (i - 29) * static_cast<double>(step), 1e-6) << i;
    }
    for (int i = 36; i < 60; ++i) {
        EXPECT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << i;
    }
}

TEST(Interp, SegmentLengthIsDurationOverFifteenAndAtLeastOne)
{
    const struct {
        std::uint32_t duration;
        std::int32_t segmentLength;
    } cases[] = {{0, 1}, {1, 1}, {14, 1}, {15, 1}, {29, 1}, {30, 2}, {44, 2}, {45, 3}, {4294967295u, 286331153}};
    for (const auto& c : cases) {
        InstrumentTree envelope = interp(c.duration, {0.0f, 1.0f});
        envelope->resetTree();
        EXPECT_EQ(static_cast<const Instrument_Interp&>(*envelope).segmentLength, c.segmentLength)
            << c.duration;
    }
}

TEST(Interp, ShortDurationsPlayOneRampPerSample)
{
    // Any duration below 30 gives a segment length of 1, so each point after the first takes one
    // sample. Past the last point, the final step of -0.75 drives 0.25 to the clamp at 0.
    const std::initializer_list<float> points = {0.0f, 0.5f, 0.5f, 1.0f, 0.25f};
    const Levels expected = {0.5f, 0.5f, 1.0f, 0.25f, 0.0f, 0.0f};
    EXPECT_EQ(levels(interp(15, points), 6), expected);
    EXPECT_EQ(levels(interp(0, points), 6), expected);
    EXPECT_EQ(levels(interp(7, points), 6), expected);
}

TEST(Interp, ClampsTheStoredValueSoTheNextRampStartsFromTheClamp)
{
    // Toward 2 the value stops at 1; the ramp toward 1 then falls by 1 from
    // the clamped 1, to 0, not to 1.
    EXPECT_EQ(levels(interp(15, {0.0f, 2.0f, 1.0f, 1.0f}), 4), (Levels{1.0f, 0.0f, 0.0f, 0.0f}));
    // Starting below 0: the first sample is clamped too, and the ramp from
    // -1 to 0.5 rises by 1.5 from 0.
    EXPECT_EQ(levels(interp(15, {-1.0f, -1.0f, 0.5f}), 3), (Levels{0.0f, 1.0f, 0.5f}));
}

TEST(Interp, StepIsTheRoundedDifferenceOverTheLength)
{
    // single(single(to - from) / length), for pairs where rounding the
    // difference first changes the step.
    const float from[] = {0.1f, 0.3f, 1e-9f, 0.999f, 0.0001f, 0.77f};
    const float to[] = {0.7f, 0.05f, 0.9f, 1e-7f, 0.61f, 0.333f};
    bool unroundedDiffers = false;
    for (float a : from) {
        for (float b : to) {
            // A duration of 45 gives a segment length of 3, hence the division by 3.
            InstrumentTree envelope = interp(45, {a, b});
            envelope->resetTree();
            const auto& e = static_cast<const Instrument_Interp&>(*envelope);
            const double rise = static_cast<double>(b) - static_cast<double>(a);
            const float expected = static_cast<float>(static_cast<double>(static_cast<float>(rise)) / 3.0);
            EXPECT_EQ(e.segmentStep, expected) << a << " to " << b;
            EXPECT_EQ(e.currentValue, a);
            // This flag records whether any pair gives a different float when the difference is
            // not rounded first, so the check above can tell the two rules apart.
            unroundedDiffers = unroundedDiffers || static_cast<float>(rise / 3.0) != expected;
        }
    }
    EXPECT_TRUE(unroundedDiffers);
}

TEST(Interp, ScalesInputZero)
{
    // An amplify node with no inputs outputs its factor, so input 0 reads -2. The clamped levels
    // 0.5, 1 and 1 become -1, -2 and -2, which shows the clamp applies before the scaling.
    InstrumentTree tree = interp(15, {0.0f, 0.5f, 1.0f, 1.0f}).in(0, amplify(-2.0f));
    EXPECT_EQ(levels(std::move(tree), 3), (Levels{-1.0f, -2.0f, -2.0f}));
}

}  // namespace
