#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "player/platform.h"
#include "sequencer/channel_mix.h"
#include "sequencer/song_cursor.h"
#include "song/song_position.h"

// What the interactive player shows: where the song is heard, how loud, and
// how it is set.
struct PlayStatus {
    SongPosition position;  // the row being heard
    std::uint8_t pattern = 0;  // the pattern of that order entry
    std::uint32_t entries = 0;  // the order list's length
    std::uint32_t patternRows = 0;
    std::uint64_t sample = 0;  // the sample being heard, within the song
    std::uint64_t totalSamples = 0;
    int peak = 0;  // largest magnitude of what just played (either side), 0 to 32768
    bool stereo = false;  // the stereo sides are heard, not the mono output
    bool monoFallback = false;  // stereo was asked for, but the device plays one channel
    bool paused = false;
    bool choosingSolo = false;  // 's' was typed; a digit follows
    ChannelMix mix;
    std::string message;  // why the edited song could not be loaded, or a warning about it
};

// Shows the status; show() is called many times a second, and draws only
// what changed.
class PlayDisplay {
public:
    virtual ~PlayDisplay() = default;
    virtual void show(const PlayStatus& status) = 0;
    // The last status, when the session ends.
    virtual void finish(const PlayStatus& status) = 0;
};

// The song as it stands on disk, for playing an edited song at once.
class SongSource {
public:
    virtual ~SongSource() = default;
    // True when the song has changed since it was last loaded and looks
    // complete (it has stayed the same for a moment).
    virtual bool changed() = 0;
    // Loads it again: the song (meeting the song limits) and in `error` a
    // warning about it or nothing, or null and in `error` a one-line
    // reason ("file:line:column: message" for a song text). Either is shown.
    virtual std::unique_ptr<Song> load(std::string& error) = 0;
};

struct PlaySettings {
    SongPosition start;  // where playing begins, and where a loop goes back to
    ChannelMix mix;  // set before playing: exact
    bool loop = false;
    unsigned renderThreads = 1;
    SongSource* watched = nullptr;  // reload the song when it changes
    // Stereo was asked for and the device could not open two channels: the
    // stream plays the mono output, and the status says why.
    bool monoFallback = false;
};

// The interactive player. It renders only a little ahead of what is heard,
// so that a key takes effect soon, and feeds a sound stream (the stereo
// sides, Sequencer::stereo, to a stream of two channels; the mono output to
// one of one channel):
// - space pauses and resumes; the left and right arrows jump to the
//   previous and next order entry; q or Escape ends;
// - the digits 1 to 8 mute and unmute channels; 's' and a digit solo a
//   channel (or take its solo back); 0 takes every solo back;
// - a change of mute or solo fades over a few milliseconds; everything
//   else comes out exactly as a render of the song would: a jump renders
//   on without sound up to the new place, from the latest resume point
//   before it (SongCursor);
// - an edited song is rendered up to the sample being heard, from the
//   latest resume point its edit cannot have touched, while the old one
//   plays on; it then takes over from the very next sample.
class PlaySession {
public:
    // `song` must meet the song limits and `settings.start` lie in it.
    PlaySession(Platform& platform, SoundStream& stream, PlayDisplay& display, std::unique_ptr<Song> song,
                const PlaySettings& settings);

    // Plays until the song has been heard to its end (never, with loop) or
    // the user quits. Returns 0.
    int run();

private:
    // A stretch of the stream that plays the song on from one place.
    struct Segment {
        std::uint64_t streamStart;  // stream position of its first sample
        std::uint64_t songSample;  // the song's sample there
        std::shared_ptr<const SongTimeline> timeline;  // of the song it played
    };
    struct Heard {
        std::uint64_t sample;
        std::shared_ptr<const SongTimeline> timeline;
    };

    // An edited song rendered up to what is heard, to take over then.
    struct Edit {
        std::unique_ptr<Song> song;
        std::unique_ptr<SongCursor> cursor;
    };

    void handleKey(const KeyPress& key);
    void togglePause();
    void jumpEntries(int step);
    void reloadIfChanged();
    // Renders the edited song on towards the row heard, for a while; takes
    // over once there.
    void chaseEdit();
    void takeOver();
    // Drops what the stream has not yet handed to the device, with the
    // stretches that began in it; writing goes on from there.
    void dropQueued();
    void fill();
    // Writes `count` frames from the song's sample next_ on.
    void write(std::uint64_t count);
    // Two channels: the stereo sides are rendered and written.
    bool stereo() const { return stream_.channels() == 2; }
    // Makes `sample` the next to be written: renders without sound up to
    // its row (SongCursor::seek); a new stretch of the stream begins with
    // it.
    void renderTo(std::uint64_t sample);
    // The song's sample that the stream position `position` plays, by the
    // last stretch written.
    std::uint64_t songSampleAt(std::uint64_t position) const;
    // What is heard now, and the place of that in the current song.
    Heard heard();
    // What the status shows: what is heard, or where a pause will go on.
    Heard shown();
    SongPosition currentPosition();
    PlayStatus status();

    Platform& platform_;
    SoundStream& stream_;
    PlayDisplay& display_;
    PlaySettings settings_;
    std::unique_ptr<Song> song_;
    std::shared_ptr<const SongTimeline> timeline_;
    SongPosition loopStart_;

    std::unique_ptr<SongCursor> cursor_;
    std::unique_ptr<Edit> edit_;

    std::uint64_t next_ = 0;  // the song's sample to be written next
    std::uint64_t written_ = 0;  // the stream position after the last frame written
    std::deque<Segment> segments_;
    std::vector<std::int16_t> recent_;  // the last frames written, by stream position
    std::vector<std::int16_t> frames_;  // the stereo sides interleaved, on their way to the stream

    ChannelMix mix_;
    bool paused_ = false;
    bool ended_ = false;  // the song's last sample has been written
    bool quit_ = false;
    bool choosingSolo_ = false;
    std::string message_;
    std::uint32_t lastWatch_ = 0;
};
