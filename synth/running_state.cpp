/*
 * Compares what two instrument trees carry from one sample to the next by handing sameNodeState to
 * sameTrees, which deals with nulls, shape and matching type codes and calls it once for each pair
 * of nodes. sameNodeState picks each node's running fields by type code and compares floats with
 * sameBits and counts with ==.
 */
#include "synth/running_state.h"

#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/same_bits.h"
#include "synth/same_trees.h"

namespace {

bool sameNodeState(const Instrument& a, const Instrument& b)
{
    // Only a's type code is read: sameTrees calls this only after it has found both codes equal,
    // so the casts of b are to the same type.
    switch (a.typeCode) {
    case TypeCode::adsr: {
        const auto& x = static_cast<const Instrument_ADSR&>(a);
        const auto& y = static_cast<const Instrument_ADSR&>(b);
        return sameBits(x.currentLevel, y.currentLevel) && sameBits(x.attackStep, y.attackStep) &&
               sameBits(x.decayStep, y.decayStep) && sameBits(x.releaseStep, y.releaseStep) &&
               x.elapsed == y.elapsed;
    }
    case TypeCode::interp: {
        const auto& x = static_cast<const Instrument_Interp&>(a);
        const auto& y = static_cast<const Instrument_Interp&>(b);
        return x.segment == y.segment && x.segmentLength == y.segmentLength &&
               x.segmentElapsed == y.segmentElapsed && sameBits(x.currentValue, y.currentValue) &&
               sameBits(x.segmentStep, y.segmentStep);
    }
    case TypeCode::sine:
    case TypeCode::saw:
    case TypeCode::triangle:
    case TypeCode::square: {
        const auto& x = static_cast<const Instrument_Osc&>(a);
        const auto& y = static_cast<const Instrument_Osc&>(b);
#if VORNEL_BLOCK_RENDERING
        // Block rendering's left-behind harmonics are checked before the phases, and only in
        // builds that have them.
        if (!x.sameLeftBehind(y)) {
            return false;
        }
#endif
        return sameBits(x.phases, y.phases);
    }
    default:
        return true;  // pitch, sum, amplify and noise carry nothing from sample to sample
    }
}

}  // namespace

bool sameRunningState(const Instrument* a, const Instrument* b)
{
    return sameTrees(a, b, sameNodeState);
}
