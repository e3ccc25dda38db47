/*
 * Gives each node kind's object size in bytes, and falls back to the oscillator size for every
 * other code.
 */
#include "synth/node_size.h"

#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

std::size_t nodeSize(std::uint32_t typeCode)
{
    switch (typeCode) {
    case TypeCode::adsr: return sizeof(Instrument_ADSR);
    case TypeCode::pitch: return sizeof(Instrument_Pitch);
    case TypeCode::sum:
    case TypeCode::sumAlt: return sizeof(Instrument_Sum);
    case TypeCode::amplify: return sizeof(Instrument_Amplify);
    case TypeCode::interp: return sizeof(Instrument_Interp);
    case TypeCode::noise: return sizeof(Instrument_Noise);
    // This default also covers codes 7 to 10.
    default: return sizeof(Instrument_Osc);  // the oscillators, the largest kind
    }
}
