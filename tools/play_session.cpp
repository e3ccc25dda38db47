#include "tools/play_session.h"

#include <algorithm>
#include <cstdlib>

#include "sequencer/stereo_frames.h"
#include "synth/sample_rate.h"

namespace {

// How far the writing may run ahead of what is heard: enough to ride out a
// busy moment, little enough that a key is heard soon (a row may be
// rendered ahead on top of it).
constexpr std::uint64_t aheadSamples = std::uint64_t{sampleRate} * 200 / 1000;
constexpr std::uint32_t loopMilliseconds = 10;
// How often the song file is looked at: a save is seen within two looks.
constexpr std::uint32_t watchMilliseconds = 20;
// How long an edited song renders towards what is heard before the stream
// is fed again: well within what is written ahead.
constexpr std::uint32_t chaseMilliseconds = 60;
// The stretch the level meter measures.
constexpr std::uint64_t meterSamples = std::uint64_t{sampleRate} * 50 / 1000;
// Frames: holds more than is ever written ahead of what is heard.
constexpr std::size_t recentSize = 1u << 17;

}  // namespace

PlaySession::PlaySession(Platform& platform, SoundStream& stream, PlayDisplay& display, std::unique_ptr<Song> song,
                         const PlaySettings& settings)
    : platform_(platform),
      stream_(stream),
      display_(display),
      settings_(settings),
      song_(std::move(song)),
      loopStart_(settings.start),
      cursor_(std::make_unique<SongCursor>()),
      recent_(recentSize * stream.channels(), 0),
      mix_(settings.mix)
{
    cursor_->setRenderThreads(settings.renderThreads);
    cursor_->setChannels(mix_, false);
    cursor_->setStereo(stereo());
    cursor_->start(*song_);
    timeline_ = cursor_->sharedTimeline();
}

int PlaySession::run()
{
    written_ = stream_.played();
    renderTo(timeline_->sampleOf(settings_.start));
    lastWatch_ = platform_.milliseconds();
    while (!quit_) {
        for (KeyPress key = platform_.nextKey(); key.kind != KeyPress::Kind::none && !quit_;
             key = platform_.nextKey()) {
            handleKey(key);
        }
        if (quit_) {
            break;
        }
        reloadIfChanged();
        chaseEdit();
        if (!paused_) {
            fill();
            if (ended_ && stream_.played() >= written_) {
                break;
            }
        }
        display_.show(status());
        platform_.pause(loopMilliseconds);
    }
    display_.finish(status());
    return 0;
}

void PlaySession::handleKey(const KeyPress& key)
{
    const bool choosingSolo = choosingSolo_;
    choosingSolo_ = false;
    if (key.kind == KeyPress::Kind::escape || key.is('q')) {
        quit_ = true;
    } else if (key.kind == KeyPress::Kind::left) {
        jumpEntries(-1);
    } else if (key.kind == KeyPress::Kind::right) {
        jumpEntries(1);
    } else if (key.is(' ')) {
        togglePause();
    } else if (key.is('s')) {
        choosingSolo_ = !choosingSolo;
    } else if (key.is('0')) {
        mix_.clearSolos();
        cursor_->setChannels(mix_, true);
    } else if (key.kind == KeyPress::Kind::character && key.character >= '1' && key.character <= '8') {
        const int channel = key.character - '1';
        if (choosingSolo) {
            mix_.toggleSolo(channel);
        } else {
            mix_.toggleMute(channel);
        }
        cursor_->setChannels(mix_, true);
    }
    if (edit_) {
        edit_->cursor->setChannels(mix_, false);
    }
}

void PlaySession::togglePause()
{
    if (paused_) {
        paused_ = false;
        segments_.push_back(Segment{written_, next_, timeline_});
        return;
    }
    paused_ = true;
    ended_ = false;
    // Playing goes on later from the first sample that will not have been
    // heard.
    dropQueued();
    const Segment& last = segments_.back();
    const std::uint64_t resume = songSampleAt(written_);
    if (last.timeline == timeline_ && resume >= cursor_->renderedFrom() && resume <= cursor_->renderedTo()) {
        next_ = resume;  // still in the cursor's buffer
    } else {
        renderTo(timeline_->sampleOf(timeline_->clamp(last.timeline->positionAt(resume))));
    }
}

void PlaySession::jumpEntries(int step)
{
    const SongPosition here = currentPosition();
    const std::int64_t entry = std::clamp<std::int64_t>(std::int64_t{here.entry} + step, 0, timeline_->entries() - 1);
    if (step > 0 && entry == here.entry) {
        return;  // no entry after the last
    }
    dropQueued();
    renderTo(timeline_->sampleOf(SongPosition{static_cast<std::uint32_t>(entry), 0}));
}

void PlaySession::reloadIfChanged()
{
    if (settings_.watched == nullptr ||
        static_cast<std::uint32_t>(platform_.milliseconds() - lastWatch_) < watchMilliseconds) {
        return;
    }
    lastWatch_ = platform_.milliseconds();
    if (!settings_.watched->changed()) {
        return;
    }
    std::string error;
    std::unique_ptr<Song> song = settings_.watched->load(error);
    if (!song) {
        message_ = error;  // the last good song plays on
        return;
    }
    message_ = error;  // a warning about the new song, or nothing
    // A newer edit goes on from the one before, whose points it may share.
    auto edit = std::make_unique<Edit>();
    edit->song = std::move(song);
    edit->cursor = std::make_unique<SongCursor>();
    edit->cursor->setRenderThreads(settings_.renderThreads);
    edit->cursor->setChannels(mix_, false);
    edit->cursor->setStereo(stereo());
    edit->cursor->startEdited(*edit->song, edit_ ? *edit_->cursor : *cursor_);
    edit_ = std::move(edit);
    if (paused_) {
        takeOver();
    }
}

void PlaySession::chaseEdit()
{
    if (!edit_ || paused_) {
        return;
    }
    // The edited song takes over at the sample heard next, at the earliest:
    // it must stand at that sample's row by then.
    const std::uint32_t began = platform_.milliseconds();
    const Heard now = heard();
    while (!edit_->cursor->chaseStep(*now.timeline, now.sample, 1)) {
        if (static_cast<std::uint32_t>(platform_.milliseconds() - began) >= chaseMilliseconds) {
            return;  // on with it at the next turn
        }
    }
    takeOver();
}

void PlaySession::takeOver()
{
    // Nothing heard is taken back or played twice: the new song goes on
    // from the sample that the old one would have played next.
    std::uint64_t next = next_;
    if (!paused_) {
        dropQueued();
        next = songSampleAt(written_);
    }
    const SongTimeline& timeline = edit_->cursor->timeline();
    const std::uint64_t sample = carrySample(*timeline_, next, timeline);
    loopStart_ = timeline.clamp(loopStart_);
    // The old song goes after the cursor that plays it.
    std::unique_ptr<Edit> old = std::make_unique<Edit>();
    old->song = std::move(song_);
    old->cursor = std::move(cursor_);
    song_ = std::move(edit_->song);
    cursor_ = std::move(edit_->cursor);
    edit_.reset();
    timeline_ = cursor_->sharedTimeline();
    renderTo(sample);
}

std::uint64_t PlaySession::songSampleAt(std::uint64_t position) const
{
    const Segment& last = segments_.back();
    return last.songSample + (position - last.streamStart);
}

void PlaySession::dropQueued()
{
    written_ = stream_.dropQueued();
    // Stretches that were to begin in what was dropped (the loop's way back
    // to its start, written ahead) will not play.
    while (segments_.size() > 1 && segments_.back().streamStart > written_) {
        segments_.pop_back();
    }
}

void PlaySession::fill()
{
    while (!ended_ && written_ - std::min(written_, stream_.played()) < aheadSamples) {
        if (next_ < cursor_->renderedTo()) {
            write(std::min<std::uint64_t>(cursor_->renderedTo() - next_, aheadSamples));
        } else if (cursor_->step()) {
        } else if (settings_.loop) {
            renderTo(timeline_->sampleOf(loopStart_));
        } else {
            ended_ = true;
        }
    }
}

void PlaySession::write(std::uint64_t count)
{
    const std::int16_t* frames = cursor_->samples() + next_;
    if (stereo()) {
        frames_.resize(2 * count);
        interleaveSides(cursor_->leftSamples() + next_, cursor_->rightSamples() + next_, count, frames_.data());
        frames = frames_.data();
    }
    stream_.write(frames, static_cast<std::size_t>(count));
    const std::uint64_t channels = stream_.channels();
    for (std::uint64_t k = 0; k < count * channels; ++k) {
        recent_[(written_ * channels + k) % recent_.size()] = frames[k];
    }
    next_ += count;
    written_ += count;
}

void PlaySession::renderTo(std::uint64_t sample)
{
    // From its row on, with the mutes set at once.
    cursor_->setChannels(mix_, false);
    cursor_->seek(static_cast<std::uint32_t>(sample / timeline_->rowSamples()));
    next_ = sample;
    ended_ = false;
    segments_.push_back(Segment{written_, next_, timeline_});
}

PlaySession::Heard PlaySession::heard()
{
    const std::uint64_t played = stream_.played();
    while (segments_.size() > 1 && segments_[1].streamStart <= played) {
        segments_.pop_front();
    }
    const Segment& segment = segments_.front();
    const std::uint64_t offset = played > segment.streamStart ? played - segment.streamStart : 0;
    return Heard{std::min(segment.songSample + offset, segment.timeline->totalSamples()), segment.timeline};
}

PlaySession::Heard PlaySession::shown()
{
    // Paused, the place where playing will go on: the sound the device
    // still holds fades out within a moment, and the time stands still at
    // once.
    if (paused_) {
        return Heard{std::min(next_, timeline_->totalSamples()), timeline_};
    }
    return heard();
}

SongPosition PlaySession::currentPosition()
{
    // After a jump, the place jumped to, even before it is heard.
    const Segment& last = segments_.back();
    if (paused_) {
        return timeline_->positionAt(next_);
    }
    if (last.streamStart > stream_.played()) {
        return timeline_->clamp(last.timeline->positionAt(last.songSample));
    }
    const Heard now = heard();
    return timeline_->clamp(now.timeline->positionAt(now.sample));
}

PlayStatus PlaySession::status()
{
    const Heard now = shown();
    const SongTimeline& timeline = *now.timeline;
    PlayStatus status;
    status.position = timeline.positionAt(now.sample);
    status.pattern = timeline.patternOf(status.position.entry);
    status.entries = timeline.entries();
    status.patternRows = timeline.rowsOf(status.position.entry);
    status.sample = now.sample;
    status.totalSamples = timeline.totalSamples();
    const std::uint64_t played = std::min(stream_.played(), written_);
    const std::uint64_t channels = stream_.channels();
    for (std::uint64_t k = (played - std::min(played, meterSamples)) * channels; k < played * channels; ++k) {
        status.peak = std::max(status.peak, std::abs(static_cast<int>(recent_[k % recent_.size()])));
    }
    status.stereo = stereo();
    status.monoFallback = settings_.monoFallback;
    status.paused = paused_;
    status.choosingSolo = choosingSolo_;
    status.mix = mix_;
    status.message = message_;
    return status;
}
