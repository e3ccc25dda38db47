// Node framework: the factory, the input rule, deep copy, reset order and
// destruction of trees; the int32 truncation rule and the noise generator.

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/tree_builder.h"
#include "synth/random.h"
#include "synth/truncate.h"

using namespace build;

namespace {

// A type code paired with the dynamic type createInstrument must build for it.
struct KindCase {
    std::uint32_t code;
    const std::type_info* kind;  // null: no node
};

// Codes 3 and 4 both give a sum, and codes 7 to 10 all give an oscillator; 0, 12 and the largest
// codes give no node.
const KindCase kindCases[] = {
    {0, nullptr},
    {1, &typeid(Instrument_ADSR)},
    {2, &typeid(Instrument_Pitch)},
    {3, &typeid(Instrument_Sum)},
    {4, &typeid(Instrument_Sum)},
    {5, &typeid(Instrument_Amplify)},
    {6, &typeid(Instrument_Interp)},
    {7, &typeid(Instrument_Osc)},
    {8, &typeid(Instrument_Osc)},
    {9, &typeid(Instrument_Osc)},
    {10, &typeid(Instrument_Osc)},
    {11, &typeid(Instrument_Noise)},
    {12, nullptr},
    {255, nullptr},
    {0xFFFFFFFFu, nullptr},
};

TEST(CreateInstrument, MakesTheKindOfEachCodeAndNothingOutsideOneToEleven)
{
    for (const KindCase& c : kindCases) {
        SCOPED_TRACE("type code " + std::to_string(c.code));
        // The tree takes ownership of the raw node, so each node the loop creates is freed when
        // the loop moves on.
        InstrumentTree node(createInstrument(c.code));
        if (c.kind == nullptr) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(typeid(*node), *c.kind);
        EXPECT_EQ(node->typeCode, c.code);
        // A fresh node has every input empty.
        for (Instrument* in : node->inputs) {
            EXPECT_EQ(in, nullptr);
        }
    }
}

TEST(InputRule, AnEmptyInputReadsAsOne)
{
    InstrumentTree node(createInstrument(TypeCode::pitch));
    const NoteSignals state;
    // An empty input reads 1.0 at every index below inputCount.
    for (int i = 0; i < Instrument::inputCount; ++i) {
        EXPECT_EQ(node->input(i, state), 1.0f);
    }
}

TEST(InputRule, AFilledInputReadsItsChildOncePerCall)
{
    int calls = 0;
    // Each call to the probe returns a new count, so two reads giving 1 and 2 show the input is
    // evaluated anew on each call.
    InstrumentTree node = amplify(1.0f).in(2, probe([&](const NoteSignals&) { return float(++calls); }));
    const NoteSignals state;
    EXPECT_EQ(node->input(2, state), 1.0f);
    EXPECT_EQ(node->input(2, state), 2.0f);
    EXPECT_EQ(calls, 2);
}

TEST(InputRule, EmptyNodesGiveTheirNeutralOutputs)
{
    const NoteSignals state;
    InstrumentTree loud = amplify(0.75f);
    InstrumentTree silent = sum(3.0f);
    // An amplify node with empty inputs outputs its factor, 0.75. A sum node built with 3.0
    // outputs 0 when its inputs are empty.
    EXPECT_EQ(samples(*loud, state, 3), std::vector<float>(3, 0.75f));
    EXPECT_EQ(samples(*silent, state, 3), std::vector<float>(3, 0.0f));
}

// ------------------------------------------------------------ cloneTree

void expectSameShapeNoSharedNode(const Instrument* source, const Instrument* copy)
{
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    // The copy must be a distinct node with the same dynamic type and code. It must have empty
    // inputs where the source does, and the same check is applied to every filled input.
    EXPECT_EQ(typeid(*copy), typeid(*source));
    EXPECT_EQ(copy->typeCode, source->typeCode);
    for (std::size_t i = 0; i < source->inputs.size(); ++i) {
        if (source->inputs[i] == nullptr) {
            EXPECT_EQ(copy->inputs[i], nullptr);
        } else {
            expectSameShapeNoSharedNode(source->inputs[i], copy->inputs[i]);
        }
    }
}

InstrumentTree shippedStyleVoice()
{
    // Several node kinds are nested here: a sine oscillator feeds input 0 of a saw oscillator,
    // each oscillator has a pitch node on input 1, and the saw sits under an envelope and an
    // amplifier.
    return amplify(0.5f,
        adsr(40, 40, 0.5f, 40, 0).in(0,
            osc(TypeCode::saw).base(440).harmonic(1, 1.0f).harmonic(3, 0.25f)
                .in(1, pitch())
                .in(0, osc(TypeCode::sine).base(220).harmonic(2, 1.0f).in(1, pitch()))));
}

TEST(CloneTree, CopiesEveryNodeAndSharesNone)
{
    // The root uses the alternative sum code and fills inputs 0 and 3, leaving gaps between them.
    // The single-node case below checks a tree with no inputs.
    InstrumentTree source = sum(1.0f, TypeCode::sumAlt).in(0, shippedStyleVoice()).in(3, noise(0.5f));
    InstrumentTree copy(source->cloneTree());
    expectSameShapeNoSharedNode(source.get(), copy.get());

    InstrumentTree single = pitch();
    InstrumentTree singleCopy(single->cloneTree());
    expectSameShapeNoSharedNode(single.get(), singleCopy.get());
}

TEST(CloneTree, CopiesParametersAndRunningState)
{
    InstrumentTree source = osc(TypeCode::square).base(123.5f).phase(0.25f).harmonic(14, 0.5f);
    source->resetTree();
    const NoteSignals state;
    // One sample after the reset puts running state in the source, so the copy's phases must match
    // that state rather than a freshly reset one.
    source->sample(state);
    InstrumentTree copy(source->cloneTree());
    const auto& from = static_cast<const Instrument_Osc&>(*source);
    const auto& to = static_cast<const Instrument_Osc&>(*copy);
    EXPECT_EQ(to.baseFrequency, from.baseFrequency);
    EXPECT_EQ(to.startPhase, from.startPhase);
    EXPECT_EQ(to.harmonics, from.harmonics);
    EXPECT_EQ(to.phases, from.phases);
}

TEST(CloneTree, SamplingOrDestroyingTheCopyLeavesTheSourceAlone)
{
    const NoteSignals state = noteAt(57);
    InstrumentTree source = shippedStyleVoice();
    source->resetTree();
    InstrumentTree reference(source->cloneTree());
    // The reference is cloned from the freshly reset source, so its first 50 samples are what the
    // source itself should produce next.
    const std::vector<float> expected = samples(*reference, state, 50);

    InstrumentTree copy(source->cloneTree());
    samples(*copy, state, 200);
    copy.reset();

    // The source was neither sampled nor changed by the copy's 200 samples or by its destruction,
    // so it still yields the reference's samples.
    EXPECT_EQ(samples(*source, state, 50), expected);
}

TEST(CloneTree, GivesNullAndLeavesTheSourceWholeWhenACopyFails)
{
    // The copy of input 0 fails: the half-built copy is destroyed, and with
    // it only nodes it made, never the source's node on input 1.
    int destroyed = 0;
    // The probe to be made failing sits on the inner sum's input 0, and its sibling on input 1
    // counts destructions.
    InstrumentTree source = amplify(1.0f).in(0, sum(1.0f).in(0, probe()).in(1, probe()));
    auto* failing = static_cast<ProbeNode*>(source->inputs[0]->inputs[0]);
    auto* sibling = static_cast<ProbeNode*>(source->inputs[0]->inputs[1]);
    failing->failClone = true;
    sibling->onDestroy = [&] { ++destroyed; };

    EXPECT_EQ(source->cloneTree(), nullptr);
    // Copying input 0 fails before input 1 is reached, so no copy of the sibling exists and the
    // source sibling is not destroyed.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(source->inputs[0]->inputs[0], failing);
    EXPECT_EQ(source->inputs[0]->inputs[1], sibling);

    // A failure after a sibling was copied destroys that copy again.
    std::swap(source->inputs[0]->inputs[0], source->inputs[0]->inputs[1]);
    EXPECT_EQ(source->cloneTree(), nullptr);
    // After the swap the sibling is copied first. That copy carries the same callback, and it is
    // destroyed when the later copy fails.
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    source.reset();
    // Destroying the source destroys the sibling exactly once.
    EXPECT_EQ(destroyed, 1);
}

// -------------------------------------------------- resetTree, destruction

// A tree of probes that log their name, with subtrees under inputs 0 and 2:
//   root( a( a0, -, a2 ), -, b )
struct ProbeTree {
    // Every probe appends to this one log, and the callbacks capture this to reach it.
    std::vector<std::string> log;
    InstrumentTree root;

    ProbeTree()
    {
        root = named("root").in(0, named("a").in(0, named("a0")).in(2, named("a2")))
                   .in(2, named("b"));
    }

    ProbeBuilder named(const std::string& name)
    {
        ProbeBuilder b = probe();
        b.node().onReset = [this, name] { log.push_back("reset " + name); };
        b.node().onDestroy = [this, name] { log.push_back("destroy " + name); };
        return b;
    }
};

TEST(ResetTree, ResetsChildrenFirstInInputOrder)
{
    ProbeTree tree;
    tree.root->resetTree();
    // Reset is post-order: a node's inputs are reset in index order, each subtree fully, before
    // the node itself.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"reset a0", "reset a2", "reset a", "reset b",
                                                   "reset root"}));
}

TEST(Destruction, DestroysEveryNodeOnceInputsInIndexOrder)
{
    ProbeTree tree;
    tree.root.reset();
    // Destruction is pre-order: a node goes before its inputs, and the inputs go in index order.
    EXPECT_EQ(tree.log, (std::vector<std::string>{"destroy root", "destroy a", "destroy a0",
                                                   "destroy a2", "destroy b"}));
}

TEST(Destruction, AClonedTreeIsDestroyedOnItsOwn)
{
    ProbeTree tree;
    InstrumentTree copy(tree.root->cloneTree());
    copy.reset();
    // The cloned probes carry the same logging callbacks, so destroying the copy logs five
    // entries. Destroying the source logs five more, so neither tree frees the other's nodes.
    EXPECT_EQ(tree.log.size(), 5u);
    tree.log.clear();
    tree.root.reset();
    EXPECT_EQ(tree.log.size(), 5u);
}

// ------------------------------------------------------- truncateToInt32

TEST(TruncateToInt32, TruncatesTowardZeroAndMapsTheRestToInt32Min)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        std::int32_t expected;
    } cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {0.999999, 0},
        {-0.999999, 0},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e300, INT32_MIN},
        {-1e300, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {nan, INT32_MIN},
    };
    // Values inside the int32 range are truncated toward zero. Anything outside it, as well as
    // infinities and NaN, gives INT32_MIN; -2147483648.9 truncates to INT32_MIN anyway.
    for (const auto& c : cases) {
        EXPECT_EQ(truncateToInt32(c.value), c.expected) << c.value;
    }
}

// ------------------------------------------------------------- the noise

TEST(Random, IsTheClassicLinearCongruentialSequenceFromStateOne)
{
    // After a restart the sequence begins at 41; the second restart shows it repeats from the same
    // point.
    restartRandom();
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    std::vector<int> drawn;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        drawn.push_back(nextRandom());
    }
    EXPECT_EQ(drawn, expected);

    restartRandom();
    EXPECT_EQ(nextRandom(), 41);
}

TEST(Random, StaysWithinFifteenBits)
{
    restartRandom();
    int lowest = 32767;
    int highest = 0;
    // 200000 draws reach both 0 and 32767, so the range is exactly the 15-bit values with none
    // beyond.
    for (int i = 0; i < 200000; ++i) {
        const int r = nextRandom();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 32767);
}

}  // namespace
