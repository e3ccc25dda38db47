#include "sequencer/edit_chase.h"

#include <algorithm>

#include "song/song_position.h"

EditChase::EditChase(const Song& original, const Song& edited, const ResumeTrail& previous)
    : differing_(original, edited), previous_(previous), editedRows_(SongTimeline(edited).totalRows())
{
}

bool EditChase::meet(const ResumePoint& point, ResumeTrail& trail) const
{
    const std::shared_ptr<const ResumePoint> old = previous_.at(point.row());
    if (!old || !point.complete() || !point.sameState(*old)) {
        return false;
    }
    // A point at the differing row itself serves: the rows before it render
    // alike. One at the song's end would stand past its last row (the point
    // compared stands before a row, so the song has one).
    const std::uint32_t last = std::min(differing_.next(point.row()), editedRows_ - 1);
    trail.takeUp(previous_, point.row() + 1, last);
    return true;
}
