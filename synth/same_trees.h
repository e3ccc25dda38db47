#pragma once

#include "synth/instrument.h"

// True when two trees (either may be null) have the same shape, the same
// kind at every node, and `sameNode` holds for every pair of nodes.
template <class SameNode>
bool sameTrees(const Instrument* a, const Instrument* b, SameNode sameNode)
{
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    if (a->typeCode != b->typeCode || !sameNode(*a, *b)) {
        return false;
    }
    for (std::size_t i = 0; i < a->inputs.size(); ++i) {
        if (!sameTrees(a->inputs[i], b->inputs[i], sameNode)) {
            return false;
        }
    }
    return true;
}
