/*
 * Hands old resume points to an edited song's trail: those before the first differing row
 * outright, and later runs wherever a new point's state matches the old one's.
 */
#include "sequencer/edit_chase.h"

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
    // alike.
    trail.takeUp(previous_, point.row() + 1, lastServing(differing_.next(point.row())));
    return true;
}

void EditChase::takeUpAlike(ResumeTrail& trail) const
{
    const std::uint32_t alike = differing_.next(0);
    // When row 0 already differs, nothing is taken and the trail is left as it was.
    if (alike > 0) {
        trail = previous_;
        trail.keepUpTo(lastServing(alike));
    }
}
