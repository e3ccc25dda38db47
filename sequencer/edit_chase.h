#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "sequencer/resume_trail.h"
#include "song/song.h"
#include "song/song_difference.h"

// Takes up the resume points of a song for an edited version of it, beyond
// the rows the edit leaves alone. An edited note's influence ends: once its
// channel has started another note and the release voice's fade has run
// out, the edited song's render stands in the very state the old song's
// did, unless the noise generator or an effect's running state has been
// touched. Where a point the edited render leaves holds the same state as
// the old song's point at its row, bit for bit, every old point from there
// to the next row the two versions render differently serves the edited
// song too; past that row, the next point is compared again.
class EditChase {
public:
    // Keeps the points `previous` holds now (shared with it); holds no
    // reference to either song.
    EditChase(const Song& original, const Song& edited, const ResumeTrail& previous);

    // Puts into `trail` (the edited song's) the old points that serve it
    // without a look at its state: those up to the first row the two
    // versions render differently.
    void takeUpAlike(ResumeTrail& trail) const;

    // `point`, just left by a render of the edited song, against the old
    // song's point at its row: where they hold the same state, adds the old
    // points after it, up to the next differing row, to `trail` (the edited
    // song's). True where the states are the same.
    bool meet(const ResumePoint& point, ResumeTrail& trail) const;

private:
    // The last row up to `row` that a point may stand before in the edited
    // song: a point at its end (an edit that cut the end off) stands
    // nowhere in it.
    std::uint32_t lastServing(std::uint32_t row) const { return std::min(row, editedRows_ - 1); }

    DifferingRows differing_;
    ResumeTrail previous_;
    std::uint32_t editedRows_;
};
