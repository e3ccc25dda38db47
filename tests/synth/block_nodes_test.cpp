// Every node kind renders blocks with the values, and leaves the state,
// that the same number of sample() calls give: envelopes through every
// phase (attack, decay, sustain, the gate, a note-off in the middle, levels
// that stop at 0), oscillators of every waveform with steady and moving
// pitch, frequency modulation and odd phases, in blocks of every length.

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tree_builder.h"
#include "synth/block.h"

using namespace build;

namespace {

// tree builds a fresh prototype on each call, so runs never share nodes. name feeds the trace
// message.
struct Case {
    std::string name;
    std::function<InstrumentTree()> tree;
};

// The pitch of each sample: steady, or gliding as a slide moves it.
float pitchAt(int i, bool moving) { return moving ? 50.0f + static_cast<float>(i) * 0.01f : 57.0f; }
// The note-off comes after `releaseAt` samples.
bool releasedAt(int i, int releaseAt) { return i >= releaseAt; }

// One NoteSignals is reused, with pitch and released set anew before every sample.
std::vector<float> bySamples(Instrument& root, int count, bool moving, int releaseAt)
{
    std::vector<float> out;
    NoteSignals state;
    for (int i = 0; i < count; ++i) {
        state.pitch = pitchAt(i, moving);
        state.released = releasedAt(i, releaseAt);
        out.push_back(root.sample(state));
    }
    return out;
}

std::vector<float> byBlocks(Instrument& root, int count, bool moving, int releaseAt, std::uint32_t length,
                            bool bank)
{
    std::vector<float> out(static_cast<std::size_t>(count));
    BlockScratch scratch;
    PhaseBank phaseBank;
    for (int start = 0; start < count;) {
        // Blocks end where the note-off comes, as the sequencer's rows do.
        std::uint32_t n = std::min(length, static_cast<std::uint32_t>(count - start));
        if (start < releaseAt && start + static_cast<int>(n) > releaseAt) {
            n = static_cast<std::uint32_t>(releaseAt - start);
        }
        // Scratch and bank are emptied each block, so only the nodes' own state carries from block
        // to block.
        scratch.clear();
        phaseBank.clear();
        std::vector<float> pitch(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            pitch[i] = pitchAt(start + static_cast<int>(i), moving);
        }
        BlockContext block;
        block.count = n;
        block.pitch = pitch.data();
        // Only the steady pitch of 57 is flagged constant.
        block.pitchConstant = !moving;
        // The block's released flag is taken from its first sample, which holds for the whole
        // block because no block straddles the note-off.
        block.released = releasedAt(start, releaseAt);
        block.scratch = &scratch;
        block.kernels = &blockKernels();
        // With a bank, prepareBlock runs first, then the bank advances once using the shared
        // scratch, and only then does sampleBlock render. Without a bank, sampleBlock alone
        // renders the block.
        if (bank) {
            block.bank = &phaseBank;
            root.prepareBlock(block);
            phaseBank.advance(blockKernels(), scratch);
        }
        root.sampleBlock(block, out.data() + start);
        start += static_cast<int>(n);
    }
    return out;
}

bool sameBitsOrBothNaN(float a, float b)
{
    // Beyond equal bits or two NaNs, this also accepts 0.0f against -0.0f.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)) || (a == 0.0f && b == 0.0f);
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"adsr through every phase", [] { return InstrumentTree(adsr(40, 60, 0.5f, 100, 0)); }},
        {"adsr with a gate", [] { return InstrumentTree(adsr(10, 20, 0.5f, 30, 45)); }},
        {"adsr without attack or decay", [] { return InstrumentTree(adsr(0, 0, 0.7f, 50, 0)); }},
        {"adsr sustain above one", [] { return InstrumentTree(adsr(5, 9, 1.5f, 20, 0)); }},
        {"adsr release zero", [] { return InstrumentTree(adsr(5, 9, 0.5f, 0, 0)); }},
        {"adsr sustain zero", [] { return InstrumentTree(adsr(3, 40, 0.0f, 7, 0)); }},
        {"adsr negative sustain", [] { return InstrumentTree(adsr(3, 10, -0.5f, 7, 0)); }},
        {"interp ramps", [] { return InstrumentTree(interp(300, {0, 1, 0.5f, 0.5f, 0.2f, 1.3f, -0.4f, 0.9f})); }},
        {"interp short", [] { return InstrumentTree(interp(7, {0.3f, 1, 0, 0.4f})); }},
        {"sines", [] { return InstrumentTree(osc(TypeCode::sine).base(440).harmonic(1, 1).harmonic(3, 0.3f).harmonic(14, 0.1f).in(1, pitch())); }},
        {"saw", [] { return InstrumentTree(osc(TypeCode::saw).base(220).harmonic(1, 1).harmonic(2, 0.5f).in(1, pitch())); }},
        {"triangle", [] { return InstrumentTree(osc(TypeCode::triangle).base(3000).harmonic(1, 1).harmonic(9, 0.5f).in(1, pitch())); }},
        {"square", [] { return InstrumentTree(osc(TypeCode::square).base(110).harmonic(1, 1).harmonic(5, -0.2f).in(1, pitch())); }},
        {"above half the rate", [] { return InstrumentTree(osc(TypeCode::sine).base(30000).harmonic(1, 1).harmonic(2, 1)); }},
        {"negative frequency", [] { return InstrumentTree(osc(TypeCode::saw).base(-330).harmonic(1, 1).harmonic(4, 0).in(1, pitch())); }},
        {"odd start phase", [] { return InstrumentTree(osc(TypeCode::square).base(440).phase(1e9f).harmonic(2, 1).harmonic(7, 0)); }},
        {"frequency modulation", [] {
             // The modulated sine's input 1 is the sum of the pitch and a 5 Hz sine with harmonic
             // amplitude 0.02.
             return InstrumentTree(osc(TypeCode::sine).base(440).harmonic(1, 1).in(1, sum(1.0f).in(0, pitch()).in(1, osc(TypeCode::sine).base(5).harmonic(1, 0.02f))));
         }},
        {"a whole instrument", [] {
             // The saw oscillator also takes a triangle oscillator on its input 0, under an ADSR
             // and an amplify.
             return amplify(0.4f, adsr(30, 80, 0.6f, 90, 0).in(0, osc(TypeCode::saw).base(440).harmonic(1, 1).harmonic(2, 0.5f).in(1, pitch())
                                                                      .in(0, osc(TypeCode::triangle).base(220).harmonic(1, 1).in(1, pitch()))));
         }},
        {"sums of both codes", [] {
             // Uses TypeCode::sumAlt, with an amplify that has no input hung on input 3.
             return InstrumentTree(sum(0.5f, TypeCode::sumAlt).in(1, osc(TypeCode::sine).base(100).harmonic(1, 1)).in(3, amplify(2.0f)));
         }},
    };
    return all;
}

}  // namespace

TEST(BlockNodes, RenderAsSampleBySample)
{
    const int count = 700;
    for (const Case& c : cases()) {
        for (bool moving : {false, true}) {
            // A note-off at count never arrives during the render, while 0 means released from the
            // first sample.
            for (int releaseAt : {count, 150, 0}) {
                for (std::uint32_t length : {1u, 7u, 128u}) {
                    for (bool bank : {false, true}) {
                        SCOPED_TRACE(c.name + (moving ? ", moving pitch" : "") + ", note-off at " +
                                     std::to_string(releaseAt) + ", blocks of " + std::to_string(length) +
                                     (bank ? ", with a bank" : ""));
                        // Two separate prototypes and instances ensure the sample-by-sample and
                        // block renders share no state.
                        InstrumentTree bySample = instance(*c.tree());
                        InstrumentTree byBlock = instance(*c.tree());
                        const std::vector<float> expected = bySamples(*bySample, count, moving, releaseAt);
                        const std::vector<float> actual = byBlocks(*byBlock, count, moving, releaseAt, length, bank);
                        for (int i = 0; i < count; ++i) {
                            ASSERT_TRUE(sameBitsOrBothNaN(expected[static_cast<std::size_t>(i)], actual[static_cast<std::size_t>(i)]))
                                << "sample " << i << ": " << expected[static_cast<std::size_t>(i)] << " expected, "
                                << actual[static_cast<std::size_t>(i)];
                        }
                        // And the state goes on as it would have.
                        const std::vector<float> after = bySamples(*byBlock, 50, moving, releaseAt - count);
                        // Indices restart at 0 here, so shifting by count keeps the note-off in
                        // place: 150 becomes -550 and 700 becomes 0, both released throughout. A
                        // moving pitch restarts from 50.
                        const std::vector<float> expectedAfter = bySamples(*bySample, 50, moving, releaseAt - count);
                        for (std::size_t i = 0; i < after.size(); ++i) {
                            ASSERT_TRUE(sameBitsOrBothNaN(expectedAfter[i], after[i])) << "after, sample " << i;
                        }
                    }
                }
            }
        }
    }
}
