/*
 * Renders a song row by row through one Sequencer, reseeding the process's noise generator from
 * noise_ before each row and reading it back after, so each cursor keeps its own noise state.
 * Before a row where the trail says a point is due, it saves a ResumePoint. Jumps restore the
 * latest point before the target row and render on from there. more_ is false while rows render,
 * so a row that throws leaves the cursor ended. start (or startEdited or startScouting) must come
 * before any stepping.
 */
#include "sequencer/song_cursor.h"

#include <algorithm>

#include "synth/random.h"

SongCursor::SongCursor(std::size_t resumeBudget, std::uint32_t resumeSpacing)
    : trail_(std::make_shared<ResumeTrail>(resumeBudget, resumeSpacing))
{
}

void SongCursor::setChannels(const ChannelMix& mix, bool fade)
{
    mix_ = mix;
    if (!hasSong()) {
        return;
    }
    if (fade) {
        applyMixFading(mix_, sequencer_);
    } else {
        applyMixAtOnce(mix_, sequencer_);
    }
}

void SongCursor::start(const Song& song)
{
    // The old timeline stays with whoever still shows the old song.
    timeline_ = std::make_shared<SongTimeline>(song);
    song_ = &song;
    // The generator is restarted before the sequencer starts and read after, so the start point
    // and the first row see the same noise state.
    restartRandom();
    output_ = sequencer_.start(song);
    noise_ = randomState();
    startPoint_ = std::make_shared<ResumePoint>(sequencer_, noise_);
    // A trail of its own, even if it shared one.
    trail_ = std::make_shared<ResumeTrail>(trail_->budget(), trail_->spacingSamples());
    trail_->clear(timeline_->rowSamples());
    chase_.reset();
    // The sequencer's start carries no mute over, so the chosen channels are set again, without
    // fades.
    applyMixAtOnce(mix_, sequencer_);
    nextRow_ = 0;
    more_ = timeline_->totalRows() > 0;
    renderedFrom_ = 0;
    keptFrom_ = 0;
}

void SongCursor::startEdited(const Song& edited, const SongCursor& previous)
{
    // Built before start, because start gives this cursor a fresh trail; takeUpAlike then fills
    // that trail from the previous song's points.
    auto chase = std::make_shared<const EditChase>(previous.song(), edited, *previous.trail_);
    start(edited);
    chase_ = std::move(chase);
    chase_->takeUpAlike(*trail_);
}

void SongCursor::startScouting(const SongCursor& leader)
{
    start(*leader.song_);
    // Shared after start, so the trail start made is dropped for the leader's.
    trail_ = leader.trail_;
    chase_ = leader.chase_;
}

bool SongCursor::scout(std::uint32_t rows)
{
    const std::shared_ptr<const ResumePoint> furthest = trail_->latest(timeline_->totalRows());
    // Only a point past where the scout stands is worth the jump; otherwise it renders on from
    // here.
    if (more_ && furthest && furthest->row() > nextRow_) {
        restore(*furthest);  // the leader has been further on
    }
    for (std::uint32_t rendered = 0; rendered < rows && more_; ++rendered) {
        letGo(renderedTo());
        step();
    }
    return more_;
}

void SongCursor::restore(const ResumePoint& point)
{
    more_ = false;  // until the point is restored whole (see more_)
    point.restore(sequencer_, timeline_->positionOfRow(point.row()));
    applyMixAtOnce(mix_, sequencer_);
    noise_ = point.noise();
    nextRow_ = point.row();
    more_ = nextRow_ < timeline_->totalRows();
    renderedFrom_ = point.sample();
    keptFrom_ = point.sample();
}

void SongCursor::moveBefore(std::uint32_t row)
{
    std::shared_ptr<const ResumePoint> point = trail_->latest(row);
    if (!point) {
        point = startPoint_;
    }
    // E.g. points at rows 0 and 64, cursor at row 70: seeking row 100 renders on from 70, while
    // seeking row 60 restores row 0's point.
    if (more_ && nextRow_ <= row && nextRow_ >= point->row()) {
        return;  // rendering on from here is no more work
    }
    restore(*point);
}

void SongCursor::seek(std::uint32_t row)
{
    while (!seekStep(row, UINT32_MAX)) {
    }
}

bool SongCursor::seekStep(std::uint32_t row, std::uint32_t rows)
{
    if (row >= timeline_->totalRows()) {
        // Nothing is left to render.
        more_ = false;
        return true;
    }
    moveBefore(row);
    for (std::uint32_t rendered = 0; rendered < rows && nextRow_ < row; ++rendered) {
        letGo(renderedTo());
        step();
        // An edited song's render may have taken up points ahead.
        moveBefore(row);
    }
    return nextRow_ >= row;
}

void SongCursor::letGo(std::uint64_t sample)
{
    // The kept sample never moves back and never passes what has been rendered.
    keptFrom_ = std::min(std::max(keptFrom_, sample), renderedTo());
}

std::uint32_t SongCursor::makeRoom()
{
    const std::uint32_t rowSamples = timeline_->rowSamples();
    // The window only moves when the next row no longer fits in it.
    if (more_ && sequencer_.windowSamples != 0 && sequencer_.room() < rowSamples) {
        sequencer_.keepFrom(static_cast<std::uint32_t>(keptFrom_));
    }
    return sequencer_.room() / rowSamples;
}

bool SongCursor::chaseStep(const SongTimeline& playing, std::uint64_t heard, std::uint32_t rows)
{
    const std::uint64_t target = carrySample(playing, heard, *timeline_);
    // The target row is the one the carried sample falls in: sample 10000 with 4000-sample rows is
    // row 2.
    return seekStep(static_cast<std::uint32_t>(target / timeline_->rowSamples()), rows);
}

bool SongCursor::stepRun(std::uint32_t rows)
{
    // A run ends where a resume point is due, or where the window ends.
    const std::uint32_t fit = makeRoom();
    std::uint32_t run = 1;
    // E.g. rows 8 and fit 3 give a run of 3, but a point due at nextRow_ + 2 ends it at 2, so the
    // next call leaves that point first.
    while (run < rows && run < fit && !trail_->due(nextRow_ + run)) {
        ++run;
    }
    if (run == 1 || !more_) {
        return step();
    }
    // Only the run's first row can have a point due, since the loop stopped before any later due
    // row.
    leavePoint();
    setRandomState(noise_);
    more_ = false;  // until the rows are done (see more_)
    more_ = stepRows(sequencer_, nullptr, output_, run);
    noise_ = randomState();
    nextRow_ += run;
    rowsRendered_ += run;
    return true;
}

bool SongCursor::step()
{
    if (!more_) {
        return false;
    }
    makeRoom();
    leavePoint();
    setRandomState(noise_);
    more_ = false;  // until the row is done (see more_)
    more_ = stepRow(sequencer_, nullptr, output_);
    noise_ = randomState();
    ++nextRow_;
    ++rowsRendered_;
    return true;
}

void SongCursor::leavePoint()
{
    if (!trail_->due(nextRow_)) {
        return;
    }
    // Taken before the row renders, so it holds the state the row starts from, together with its
    // noise.
    auto point = std::make_shared<const ResumePoint>(sequencer_, noise_);
    trail_->add(point);
    if (chase_) {
        chase_->meet(*point, *trail_);
    }
}
