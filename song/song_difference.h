#pragma once

#include <cstdint>
#include <vector>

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

// The rows, counted through the whole song, that two versions of a song
// render differently: those in which they play different cells or a cell
// starts a note on an instrument whose tree the edit changed, every row when
// the tick length changed, and every row past the shorter song's end.
// Between two of them the rows render alike: a render of `edited` that
// stands before a row in the same state as a render of `original` there
// stays in the same state as it, row after row, up to the next of them.
// Holds no reference to either song.
class DifferingRows {
public:
    DifferingRows(const Song& original, const Song& edited);

    // The first differing row at or after `row`.
    std::uint32_t next(std::uint32_t row) const;

private:
    std::vector<std::uint32_t> rows_;  // below end_, in order
    std::uint32_t end_ = 0;  // the shorter song's rows; 0 when every row differs
};

// True when the two trees are of the same shape, kinds and parameters,
// bit for bit (both may be null).
bool sameInstrumentTree(const Instrument* a, const Instrument* b);
