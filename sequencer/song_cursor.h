#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "sequencer/channel_mix.h"
#include "sequencer/edit_chase.h"
#include "sequencer/resume_trail.h"
#include "sequencer/sequencer.h"
#include "song/song.h"
#include "song/song_position.h"

// A song rendered row by row from any place in it, as players need it:
// getting to a row restores the latest resume point before it and renders
// only the rows after that; an edited version of the song goes on from the
// points its edit cannot have touched. Every sample is the one a render of
// the whole song from its start gives (with the channels muted exactly as
// set, and the fades of mutes changed while playing).
//
// Rows are counted through the whole song from 0 (SongTimeline converts
// them to order entries and rows). Each cursor keeps the noise generator's
// state of its own song, so that several cursors can render in turn in one
// process; the generator itself is the process's one.
class SongCursor {
public:
    // The resume points: their memory budget, and how far apart they are
    // to begin with, in samples (ResumeTrail).
    explicit SongCursor(std::size_t resumeBudget = ResumeTrail::defaultBudget,
                        std::uint32_t resumeSpacing = ResumeTrail::defaultSpacingSamples);
    SongCursor(const SongCursor&) = delete;
    SongCursor& operator=(const SongCursor&) = delete;

    void setRenderThreads(unsigned threads) { sequencer_.setRenderThreads(threads); }
    // From the next start on, renders into a window of at least `samples`
    // samples and two rows (Sequencer::windowSamples) instead of whole-song
    // buffers: the memory then stays the same however long the song. The
    // samples stay there from where the caller last let go (letGo) up to
    // renderedTo(). 0: whole-song buffers.
    void setWindow(std::uint32_t samples) { sequencer_.windowSamples = samples; }
    void setRenderPath(RenderPath path) { sequencer_.renderPath = path; }
#if VORNEL_STEREO
    // From the next start on, also renders the stereo sides (Sequencer::
    // stereo); samples() stays the mono output.
    void setStereo(bool on) { sequencer_.stereo = on; }
    bool stereo() const { return sequencer_.rendersStereo(); }
    // The stereo sides, rendered over the same samples as samples().
    const std::int16_t* leftSamples() const { return sequencer_.pcmLeft.data(); }
    const std::int16_t* rightSamples() const { return sequencer_.pcmRight.data(); }
#endif
    // Which channels are heard: at once (exact) or fading from the next
    // sample (a change while playing). Every jump sets them at once.
    void setChannels(const ChannelMix& mix, bool fade);
    const ChannelMix& channels() const { return mix_; }

    // Stands before the first row of `song`, which must meet the song limits
    // and outlive the cursor's use of it. Forgets every resume point (a
    // trail shared with another cursor stays with that one).
    void start(const Song& song);
    // Starts `edited`, an edited version of the song of `previous`, keeping
    // the resume points of `previous` that the edit cannot have touched;
    // seek() then renders only from the latest of them. Past them, wherever
    // the edited song's render comes to stand in the state of a point of
    // `previous`, it takes up that song's points up to the next row the edit
    // changed (EditChase), and a seek goes on from the latest of those.
    void startEdited(const Song& edited, const SongCursor& previous);
    // Starts on the song of `leader`, sharing its resume points (and the
    // points of the song before an edit that it may still take up), to
    // render ahead of it with scout(): the points it leaves serve the
    // leader's jumps. The leader must outlive the scouting.
    void startScouting(const SongCursor& leader);
    // Renders at most `rows` rows on from the latest resume point there is,
    // leaving points; false once the song's end is reached.
    bool scout(std::uint32_t rows);

    bool hasSong() const { return song_ != nullptr; }
    const Song& song() const { return *song_; }
    const SongTimeline& timeline() const { return *timeline_; }
    const std::shared_ptr<const SongTimeline>& sharedTimeline() const { return timeline_; }

    // Stands before row `row` (the song's end for a row past its last):
    // renders on without sound from where it stands, or from the latest
    // resume point at or before the row when that is nearer.
    void seek(std::uint32_t row);
    // The same a slice at a time: renders at most `rows` rows; true once
    // it stands there. The row may move on between calls.
    bool seekStep(std::uint32_t row, std::uint32_t rows);

    // An edited song catching up with the song that plays (this cursor
    // started with startEdited): renders at most `rows` rows towards the
    // row where sample `heard` of the playing song's timeline `playing`
    // stands in this song; true once it stands before that row, ready to
    // take over at that sample (carrySample). The sample may move on
    // between calls; a player calls this a slice at a time beside the
    // playing song until it is true.
    bool chaseStep(const SongTimeline& playing, std::uint64_t heard, std::uint32_t rows);
    // Renders the next row, leaving a resume point before it when one is
    // due; false (nothing rendered) at the song's end. Should the row fail
    // (std::bad_alloc), the cursor stands as ended until seek() restores a
    // point; the same holds for stepRun.
    bool step();
    // Up to `rows` rows at once, as many step() calls would render them but
    // with the rows' work overlapped (see stepRows); a run ends where a
    // resume point is due. False (nothing rendered) at the song's end.
    bool stepRun(std::uint32_t rows);
    bool ended() const { return !more_; }
    // The row the next step renders (the song's rows once ended).
    std::uint32_t nextRow() const { return more_ ? nextRow_ : timeline_->totalRows(); }
    SongPosition next() const { return timeline_->positionOfRow(nextRow()); }

    // The song's samples: those from renderedFrom() up to renderedTo() are
    // rendered (since the last jump). samples() is the whole song's, in
    // whole-song buffers; samplesAt() gives sample `sample` in a window as
    // well, and the sequencer's other buffers lie as its at() says.
    const std::int16_t* samples() const { return output_.samples; }
    const std::int16_t* samplesAt(std::uint64_t sample) const
    {
        return sequencer_.at(sequencer_.pcmBuffer, static_cast<std::uint32_t>(sample));
    }
    std::uint64_t renderedFrom() const { return renderedFrom_; }
    std::uint64_t renderedTo() const { return sequencer_.copyPosition; }
    std::uint32_t totalSamples() const { return output_.sampleCount; }
    // With a window: the caller needs none of the samples before `sample`
    // again (until a jump renders them anew), so the window may move past
    // them. A seek, and scouting, let go of every row they render on the
    // way.
    void letGo(std::uint64_t sample);

    const ResumeTrail& resumePoints() const { return *trail_; }
    // Rows rendered since the cursor was made, silent ones included.
    std::uint64_t rowsRendered() const { return rowsRendered_; }
    const Sequencer& sequencer() const { return sequencer_; }

private:
    // Stands before a row at or before `row` from which rendering on costs
    // least.
    void moveBefore(std::uint32_t row);
    void restore(const ResumePoint& point);
    // Leaves a point before the next row when one is due, and takes up the
    // old song's points where an edit's render meets them.
    void leavePoint();
    // Moves a window on when it has no room for the next row; returns the
    // rows that fit.
    std::uint32_t makeRoom();

    Sequencer sequencer_;
    RenderOutput output_;
    const Song* song_ = nullptr;
    std::shared_ptr<const SongTimeline> timeline_;
    std::shared_ptr<ResumeTrail> trail_;
    // The state before the first row, which needs no point in the trail.
    std::shared_ptr<const ResumePoint> startPoint_;
    // Set for an edited song.
    std::shared_ptr<const EditChase> chase_;
    ChannelMix mix_;
    std::uint32_t noise_ = 0;
    std::uint32_t nextRow_ = 0;
    // False at the song's end, and while rows render: rows cut short (an
    // allocation failed) leave the sequencer part-way through them, from
    // where nothing may go on, so the cursor stands as ended until a jump
    // restores a point.
    bool more_ = false;
    std::uint64_t renderedFrom_ = 0;
    // The first sample the caller still needs (letGo).
    std::uint64_t keptFrom_ = 0;
    std::uint64_t rowsRendered_ = 0;
};
