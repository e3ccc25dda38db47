#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "synth/allocation_failure.h"
#include "synth/block_switch.h"
#include "synth/note_signals.h"

struct BlockContext;
class Instrument_Noise;

// A synthesis node. Each node owns its (up to four) inputs; a root owns its
// whole tree. Songs hold prototype trees that are only ever cloned; playing
// notes sample private copies made with cloneTree and restarted with
// resetTree.
class Instrument {
public:
    static constexpr int inputCount = 4;

    virtual ~Instrument();
    // A new node of the same kind with every field copied, input links
    // included (they still point at this node's children; cloneTree
    // replaces them at once). Null when memory runs out.
    virtual Instrument* clone() const = 0;
    // Advances the node by one sample and returns its output.
    virtual float sample(const NoteSignals& state) = 0;
    // Restarts the node's running state; most kinds have none.
    virtual void reset() {}
    // The value of input `index` for this sample: 1.0 when the input is
    // empty, so an empty input acts as a neutral factor.
    virtual float input(int index, const NoteSignals& state);

#if VORNEL_BLOCK_RENDERING
    // Block rendering (synth/block.h). sampleBlock writes the node's next
    // block.count outputs: the same values, and the same changes of state,
    // as that many calls of sample() with the block's note states. The kinds
    // of the song format render blocks; a tree renders by blocks when all its
    // nodes do (treeRendersBlocks), and otherwise sample by sample.
    virtual bool rendersBlocks() const { return false; }
    // Called on the root before sampleBlock: oscillators hand their
    // harmonics to the block's phase bank; the other kinds pass it on to the
    // inputs they read.
    virtual void prepareBlock(BlockContext& block);
    // The base version calls sample() once per sample.
    virtual void sampleBlock(BlockContext& block, float* out);
    // A bound on the size of the node's outputs in the prepared block, or
    // infinity when one may not be finite (the base version knows nothing).
    virtual double outputBound(const BlockContext& block) const;
    // The block's outputs of this subtree will not be read (an envelope at 0
    // holds it silent): oscillators need not keep each sample's phases.
    // After prepareBlock.
    virtual void forgoOutputs(BlockContext& block);
    // Moves the subtree on by the block as sampleBlock would, without
    // working out its outputs.
    virtual void skipBlock(BlockContext& block);
    // The inputs that sample() reads, in the order it reads them; returns
    // how many. The base version reads input 0.
    virtual int inputsRead(int order[inputCount]) const;
    // Appends the noise nodes of the tree in the order their draws come
    // within one sample.
    virtual void collectNoise(std::vector<Instrument_Noise*>& noise);
#endif

    // Deep copy: shares no node with this tree. Null when memory runs out.
    Instrument* cloneTree() const;
    // The same for a copy that must be made, as a note's: a missing copy
    // would play as silence. When memory runs out, failAllocation() (null
    // where that does not reach the caller: the size-first players).
#if VORNEL_ALLOCATION_FAILS
    Instrument* cloneTreeOrFail() const;
#else
    Instrument* cloneTreeOrFail() const { return cloneTree(); }
#endif
    // Resets the inputs' subtrees in index order, children first, then
    // this node.
    void resetTree();

    std::uint32_t typeCode = 0;
    std::array<Instrument*, inputCount> inputs{};

protected:
#if VORNEL_BLOCK_RENDERING
    // The block of input `index`: its node's outputs, or ones when the input
    // is empty.
    const float* inputBlock(int index, BlockContext& block);
    // values[i] = single(input0[i] * values[i]); nothing to do for an empty
    // input 0, whose 1.0 leaves every value as it is.
    void multiplyByInput(BlockContext& block, float* values);
    // Calls visit(child) for each non-empty input that sample() reads, in
    // the order it reads them.
    template <class Visit>
    void forEachInputRead(Visit visit);
    // outputBound of input `index`, 1 for an empty input.
    double inputBound(int index, const BlockContext& block) const;
#endif

    Instrument() = default;
    // Shallow copy for clone(): the copy does not own the children it
    // points at until cloneTree replaces the links.
    Instrument(const Instrument&) = default;
    Instrument& operator=(const Instrument&) = delete;
};

#if VORNEL_BLOCK_RENDERING
// True when every node of the tree renders blocks.
bool treeRendersBlocks(const Instrument& root);
#endif

// The node for a song type code (1 to 11) with empty inputs and zeroed
// parameters; null for 0 and for codes above 11. When memory runs out,
// failAllocation() (null where that does not reach the caller).
Instrument* createInstrument(std::uint32_t typeCode);

// Type codes of the node kinds.
namespace TypeCode {
constexpr std::uint32_t adsr = 1;
constexpr std::uint32_t pitch = 2;
constexpr std::uint32_t sum = 3;
constexpr std::uint32_t sumAlt = 4;
constexpr std::uint32_t amplify = 5;
constexpr std::uint32_t interp = 6;
constexpr std::uint32_t sine = 7;
constexpr std::uint32_t saw = 8;
constexpr std::uint32_t triangle = 9;
constexpr std::uint32_t square = 10;
constexpr std::uint32_t noise = 11;
constexpr std::uint32_t highest = 11;
}  // namespace TypeCode
