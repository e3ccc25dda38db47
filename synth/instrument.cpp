/*
 * Holds the shared behaviour of every synthesis node: ownership and deletion of the input tree,
 * the empty-input rules, deep copying and resetting, and the type-code factory. When block
 * rendering is built, the base versions of prepareBlock, forgoOutputs, skipBlock and collectNoise
 * simply pass the call to the inputs that sample() reads, in the order it reads them. Concrete
 * kinds override these to do real work and fall back on the base to reach their inputs.
 */
#include "synth/instrument.h"

#include <limits>
#include <new>

#if VORNEL_BLOCK_RENDERING
#include "synth/block.h"
#endif

#include "synth/allocation_failure.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

// Each node deletes its own inputs, so deleting a root frees its whole tree. Empty links are null,
// and deleting null does nothing.
Instrument::~Instrument()
{
    for (Instrument* child : inputs) {
        delete child;
    }
}

float Instrument::input(int index, const NoteSignals& state)
{
    Instrument* child = inputs[static_cast<std::size_t>(index)];
    if (child == nullptr) {
        return 1.0f;
    }
    return child->sample(state);
}

#if VORNEL_BLOCK_RENDERING
template <class Visit>
void Instrument::forEachInputRead(Visit visit)
{
    // Visiting children in the order sample() reads them keeps block-time walks, such as the order
    // in which noise nodes are collected, in step with the sample-by-sample path.
    int order[inputCount];
    const int read = inputsRead(order);
    for (int i = 0; i < read; ++i) {
        if (Instrument* child = inputs[static_cast<std::size_t>(order[i])]) {
            visit(*child);
        }
    }
}

void Instrument::prepareBlock(BlockContext& block)
{
    forEachInputRead([&block](Instrument& child) { child.prepareBlock(block); });
}

void Instrument::sampleBlock(BlockContext& block, float* out)
{
    // Only pitch changes from sample to sample. The released flag holds for the whole block.
    NoteSignals state;
    state.released = block.released;
    for (std::uint32_t i = 0; i < block.count; ++i) {
        state.pitch = block.pitch[i];
        out[i] = sample(state);
    }
}

double Instrument::outputBound(const BlockContext&) const
{
    return std::numeric_limits<double>::infinity();
}

double Instrument::inputBound(int index, const BlockContext& block) const
{
    const Instrument* child = inputs[static_cast<std::size_t>(index)];
    return child == nullptr ? 1.0 : child->outputBound(block);
}

void Instrument::forgoOutputs(BlockContext& block)
{
    forEachInputRead([&block](Instrument& child) { child.forgoOutputs(block); });
}

void Instrument::skipBlock(BlockContext& block)
{
    forEachInputRead([&block](Instrument& child) { child.skipBlock(block); });
}

int Instrument::inputsRead(int order[inputCount]) const
{
    order[0] = 0;
    return 1;
}

void Instrument::collectNoise(std::vector<Instrument_Noise*>& noise)
{
    forEachInputRead([&noise](Instrument& child) { child.collectNoise(noise); });
}

const float* Instrument::inputBlock(int index, BlockContext& block)
{
    Instrument* child = inputs[static_cast<std::size_t>(index)];
    if (child == nullptr) {
        return onesBlock();
    }
    // The scratch buffer comes from the block, so the returned pointer is only meant for use while
    // that block is being rendered.
    float* values = block.scratch->floats(block.count);
    child->sampleBlock(block, values);
    return values;
}

void Instrument::multiplyByInput(BlockContext& block, float* values)
{
    if (inputs[0] == nullptr) {
        return;
    }
    const float* signal = inputBlock(0, block);
    // The product is written back into values in place, for block.count samples.
    block.kernels->multiply(values, signal, values, block.count);
}

// A single node that does not render blocks anywhere in the tree makes the whole tree fall back to
// sample-by-sample rendering. Empty inputs do not count against it.
bool treeRendersBlocks(const Instrument& root)
{
    if (!root.rendersBlocks()) {
        return false;
    }
    for (const Instrument* child : root.inputs) {
        if (child != nullptr && !treeRendersBlocks(*child)) {
            return false;
        }
    }
    return true;
}
#endif

Instrument* Instrument::cloneTree() const
{
    Instrument* copy = clone();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->typeCode = typeCode;
    // The shallow copy still points at our children: drop those links before
    // anything can fail, so deleting a half-built copy never touches them.
    copy->inputs.fill(nullptr);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i] == nullptr) {
            continue;
        }
        copy->inputs[i] = inputs[i]->cloneTree();
        // The links not yet cloned are still null, so deleting the partial copy frees only the
        // subtrees this copy already owns.
        if (copy->inputs[i] == nullptr) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

#if VORNEL_ALLOCATION_FAILS
Instrument* Instrument::cloneTreeOrFail() const
{
    Instrument* copy = cloneTree();
    if (copy == nullptr) {
        failAllocation();
    }
    return copy;
}
#endif

void Instrument::resetTree()
{
    for (Instrument* child : inputs) {
        if (child != nullptr) {
            child->resetTree();
        }
    }
    reset();
}

namespace {

template <class Node>
Instrument* makeNode()
{
#if VORNEL_ALLOCATION_FAILS
    // Memory running out is failAllocation(), told apart from a type code
    // that names no node.
    return new Node();
#else
    // With nothrow, running out of memory yields null, which the caller cannot tell apart from an
    // unknown type code.
    return new (std::nothrow) Node();
#endif
}

Instrument* makeNodeOfKind(std::uint32_t typeCode)
{
    // Codes 7 to 10 all build Instrument_Osc, and codes 3 and 4 both build Instrument_Sum. Only
    // the typeCode stored by createInstrument records which of those codes made the node.
    switch (typeCode) {
    case TypeCode::adsr:
        return makeNode<Instrument_ADSR>();
    case TypeCode::pitch:
        return makeNode<Instrument_Pitch>();
    case TypeCode::sum:
    case TypeCode::sumAlt:
        return makeNode<Instrument_Sum>();
    case TypeCode::amplify:
        return makeNode<Instrument_Amplify>();
    case TypeCode::interp:
        return makeNode<Instrument_Interp>();
    case TypeCode::sine:
    case TypeCode::saw:
    case TypeCode::triangle:
    case TypeCode::square:
        return makeNode<Instrument_Osc>();
    case TypeCode::noise:
        return makeNode<Instrument_Noise>();
    default:
        return nullptr;
    }
}

}  // namespace

Instrument* createInstrument(std::uint32_t typeCode)
{
    Instrument* node = makeNodeOfKind(typeCode);
    if (node != nullptr) {
        node->typeCode = typeCode;
    }
    return node;
}
