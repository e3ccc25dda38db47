#include "synth/instrument.h"

#include <new>

#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

Instrument::~Instrument()
{
    for (Instrument* child : inputs) {
        delete child;
    }
}

float Instrument::input(int index, const NoteState& state)
{
    Instrument* child = inputs[static_cast<std::size_t>(index)];
    if (child == nullptr) {
        return 1.0f;
    }
    return child->sample(state);
}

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
        if (copy->inputs[i] == nullptr) {
            delete copy;
            return nullptr;
        }
    }
    return copy;
}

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
    return new (std::nothrow) Node();
}

Instrument* makeNodeOfKind(std::uint32_t typeCode)
{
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
