#pragma once

#include "synth/instrument.h"

// True when two trees are of the same shape and kinds and each node of one
// stands in the running state of the other's, bit for bit: what a node
// carries from one sample to the next (phases, envelope levels, steps,
// segments and counts), block rendering's included (the silent harmonics an
// oscillator has left behind, and the frequency factors it still has to
// catch them up by). Both may be null.
//
// Parameters are not compared (sameInstrumentTree does), nor what a node
// only works out again from its parameters and inputs (an oscillator's steps
// for the last frequency factor) or holds within one block.
bool sameRunningState(const Instrument* a, const Instrument* b);
