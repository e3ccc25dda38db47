#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sequencer/channel_mix.h"
#include "sequencer/song_cursor.h"
#include "song/song.h"
#include "song/song_loader.h"
#include "song/song_position.h"
#include "song/song_records.h"

// The engine as the web page drives it: one song, rendered row by row from
// any position, with channels muted and soloed as trackers do it. Seeking
// goes on from the latest resume point before the position (SongCursor), so
// whatever sounds there sounds exactly as in a whole-song playback.
//
// An edited song loads beside the one that plays, and renders towards the
// place being heard from the resume points the edit cannot have touched,
// while the old one keeps rendering; then it takes over.
//
// The noise generator is the process's one; each song's cursor keeps the
// generator's state of its own song, so the two can render in turn.
class WebPlayer {
public:
    // A song text's `library "NAME"` comes from `library` (none: an error).
    explicit WebPlayer(const InstrumentLibrary* library = nullptr) : library_(library) {}

    // The longest song taken: its whole-song buffers, six bytes a sample,
    // must fit in WebAssembly's 2 GiB of memory (about 75 minutes). An
    // edited song renders beside the one that plays only while the two fit
    // together; beyond that it replaces it at once.
    static constexpr std::uint64_t maxSamples = 200000000;

    // Reads a song block or text (with SongForm::guess, a text when the
    // bytes look like one) and rewinds to its first row; an edit under way
    // is dropped. On failure returns false, sets error() (and, for a text,
    // errorLine() and errorColumn(), else 0) and keeps the current song and
    // position.
    bool load(const std::uint8_t* bytes, std::size_t size, SongForm form);
    // Reads an edited version of the newest song (the edit under way, else
    // the one that plays) beside the one that plays; errors as for load.
    // Where the two would not fit in memory together (see maxSamples), or
    // there is no song yet, it is loaded instead (editing() stays false).
    bool edit(const std::uint8_t* bytes, std::size_t size, SongForm form);
    const std::string& error() const { return error_; }
    std::size_t errorLine() const { return errorLine_; }
    std::size_t errorColumn() const { return errorColumn_; }

    bool hasSong() const { return current_ != nullptr; }
    bool editing() const { return edit_ != nullptr; }
    // Of the newest song: whether it was read from a text (else from a
    // block), its records, and it as song text.
    bool fromText() const { return newest().fromText; }
    const SongRecords& records() const { return newest().records; }
    std::string songText() const;
    // The newest song as the page shows it, in JSON: tempo, volume,
    // samplesPerRow, totalSamples, the order list, and each pattern's rows
    // of cell texts.
    std::string describe() const;
    // The song that plays.
    std::uint32_t totalSamples() const { return current_ ? current_->cursor.totalSamples() : 0; }

    // The edit under way: renders it at most `rows` rows towards the row
    // where sample `sample` of the song that plays stands in it; true once
    // it stands there.
    bool chase(std::uint64_t sample, std::uint32_t rows);
    // The sample of the edited song that stands where `sample` of the song
    // that plays does (carrySample).
    std::uint64_t carry(std::uint64_t sample) const;
    // The edited song's rows are as long as those of the song that plays:
    // it can take over at any sample, not only where a row begins.
    bool editSplices() const;
    // The edited song becomes the song that plays, from where it stands.
    void takeOver();

    // Renders at most `rows` rows of the song ahead of where it plays,
    // beside it, to leave resume points for the jumps and edits to come
    // (no sound comes of it); false once the song's end is reached, or
    // while an edit is under way. It needs the memory of the song's buffers
    // again, which it lets go at the end and while an edit renders.
    bool scout(std::uint32_t rows);

    // Back to the song's first row.
    void restart() { seek({0, 0}); }
    // Renders silently up to `position`: on from where rendering stands, or
    // from the latest resume point before it. A row past its pattern's end
    // stands for the next entry's first row; a position past the order list
    // ends the song. Channel mutes are set exactly.
    void seek(SongPosition position);
    // The same seek a slice at a time: renders at most `rows` rows toward
    // `position`; true once there (or once the song has ended).
    bool seekStep(SongPosition position, std::uint32_t rows);
    // Renders the next row; false (and nothing rendered) once the song has
    // ended.
    bool step();
    bool ended() const { return !current_ || current_->cursor.ended(); }
    // The next row step() renders, and its first sample.
    SongPosition next() const;
    std::uint32_t nextSample() const;

    // The row step() rendered last: where it stands, its first sample's
    // index in the song, and its samples.
    SongPosition rowPosition() const { return rowPosition_; }
    std::uint32_t rowStart() const { return rowStart_; }
    std::uint32_t rowLength() const { return rowLength_; }
    const std::int16_t* rowSamples() const { return samples() + rowStart_; }
    // The song's samples, as far as rendered.
    const std::int16_t* samples() const { return current_ ? current_->cursor.samples() : nullptr; }
    // How many of those wrapped around (their mix beyond the 16-bit range).
    std::uint64_t wrapped() const;

    // Mute and solo as `mix` says: with `fade` (a change while the song
    // plays) a channel that changes fades over a few milliseconds; without,
    // from the next sample on, so that the other channels sum exactly as in
    // the full mix.
    void setChannels(const ChannelMix& mix, bool fade);
    const ChannelMix& channels() const { return channels_; }

    // Memory the resume points of the song that plays hold.
    std::size_t resumeBytes() const { return current_ ? current_->cursor.resumePoints().bytes() : 0; }

private:
    struct Loaded {
        std::unique_ptr<Song> song;
        SongRecords records;
        bool fromText = false;
        SongCursor cursor;
    };

    // Reads the bytes into a song that can be played; null (with error())
    // when they cannot.
    std::unique_ptr<Loaded> read(const std::uint8_t* bytes, std::size_t size, SongForm form);
    const Loaded& newest() const { return edit_ ? *edit_ : *current_; }
    // The song plays from its first row; an edit under way is dropped.
    void playFromStart(std::unique_ptr<Loaded> loaded);
    void makeRoomForAnEdit();
    // The whole song's row where `position` stands: a row past its
    // pattern's end is the next entry's first; the song's rows for one past
    // the order list.
    std::uint32_t rowOf(SongPosition position) const;
    void forgetRow();

    std::unique_ptr<Loaded> current_;
    std::unique_ptr<Loaded> edit_;
    // Renders ahead of current_'s cursor, sharing its points; done once the
    // song has been scouted to its end.
    std::unique_ptr<SongCursor> scout_;
    bool scouted_ = false;
    std::string error_;
    std::size_t errorLine_ = 0;
    std::size_t errorColumn_ = 0;

    const InstrumentLibrary* library_;
    ChannelMix channels_;
    SongPosition rowPosition_;
    std::uint32_t rowStart_ = 0;
    std::uint32_t rowLength_ = 0;
};
