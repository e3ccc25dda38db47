#pragma once

#include <cstdint>

#include "song/song.h"

// How many rows, counted through the whole song from its first, two versions
// of a song render alike: a render of `edited` that goes on from the saved
// state of a render of `original` at any row up to this one gives the very
// samples of a render of `edited` from its start (but for the master
// volume, which only scales the conversion of what is rendered after).
//
// A row renders alike when both versions play the same cells in it and no
// cell of it starts a note on an instrument whose tree the edit changed.
// A change of the tick length (the tempo) changes every row: 0. The count
// never exceeds the shorter song's rows. Both songs must meet the song
// limits.
std::uint32_t rowsRenderedAlike(const Song& original, const Song& edited);

// True when the two trees are of the same shape, kinds and parameters,
// bit for bit (both may be null).
bool sameInstrumentTree(const Instrument* a, const Instrument* b);
