#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sequencer/channel_mix.h"
#include "sequencer/sequencer.h"
#include "song/song.h"
#include "song/song_loader.h"
#include "song/song_records.h"
#include "song/song_position.h"

// The engine as the web page drives it: one song, rendered row by row from
// any position, with channels muted and soloed as trackers do it. Seeking
// renders the song silently from its start, so whatever sounds at the new
// position sounds exactly as in a whole-song playback.
//
// The noise generator is the process's one: a process renders with one
// WebPlayer at a time (the page runs one in each worker). After rendering
// with another, restart() before rendering with this one again.
class WebPlayer {
public:
    // The longest song taken: its whole-song buffers, six bytes a sample,
    // must fit in WebAssembly's 2 GiB of memory (about 75 minutes).
    static constexpr std::uint64_t maxSamples = 200000000;

    // Reads a song block or text (with SongForm::guess, a text when the
    // bytes look like one) and rewinds to its first row. On failure
    // returns false, sets error() (and, for a text, errorLine() and
    // errorColumn(), else 0) and keeps the current song and position.
    bool load(const std::uint8_t* bytes, std::size_t size, SongForm form);
    const std::string& error() const { return error_; }
    std::size_t errorLine() const { return errorLine_; }
    std::size_t errorColumn() const { return errorColumn_; }

    bool hasSong() const { return song_ != nullptr; }
    // Whether the song was read from a text (else from a block).
    bool fromText() const { return fromText_; }
    const SongRecords& records() const { return records_; }
    // The song as song text.
    std::string songText() const;
    // The song as the page shows it, in JSON: tempo, volume, samplesPerRow,
    // totalSamples, the order list, and each pattern's rows of cell texts.
    std::string describe() const;
    std::uint32_t totalSamples() const { return output_.sampleCount; }

    // Back to the song's first row, the noise generator to its start.
    void restart() { rewind(); }
    // Renders silently up to `position`: from the song's start, or on from
    // where rendering stands when the position lies ahead. A row past its
    // pattern's end stands for the next entry's first row; a position past
    // the order list ends the song. Channel mutes are set exactly.
    void seek(SongPosition position);
    // The same seek a slice at a time: renders at most `rows` rows toward
    // `position`; true once there (or once the song has ended).
    bool seekStep(SongPosition position, std::uint32_t rows);
    // Renders the next row; false (and nothing rendered) once the song has
    // ended.
    bool step();
    bool ended() const { return ended_; }
    // The next row step() renders.
    SongPosition next() const;

    // The row step() rendered last: where it stands, its first sample's
    // index in the song, and its samples.
    SongPosition rowPosition() const { return rowPosition_; }
    std::uint32_t rowStart() const { return rowStart_; }
    std::uint32_t rowLength() const { return rowLength_; }
    const std::int16_t* rowSamples() const { return output_.samples + rowStart_; }
    // The song's samples, as far as rendered.
    const std::int16_t* samples() const { return output_.samples; }

    // Mute and solo as `mix` says: with `fade` (a change while the song
    // plays) a channel that changes fades over a few milliseconds; without,
    // from the next sample on, so that the other channels sum exactly as in
    // the full mix.
    void setChannels(const ChannelMix& mix, bool fade);
    const ChannelMix& channels() const { return channels_; }

private:
    void rewind();
    void applyChannels(bool fade);
    bool before(SongPosition a, SongPosition b) const;
    // The position itself, or where it stands for: the next entry's first
    // row for a row past its pattern; ended for one past the order list.
    SongPosition normalized(SongPosition position, bool& pastEnd) const;

    std::unique_ptr<Song> song_;
    SongRecords records_;
    bool fromText_ = false;
    std::string error_;
    std::size_t errorLine_ = 0;
    std::size_t errorColumn_ = 0;

    Sequencer sequencer_;
    RenderOutput output_;
    ChannelMix channels_;
    bool ended_ = true;
    SongPosition rowPosition_;
    std::uint32_t rowStart_ = 0;
    std::uint32_t rowLength_ = 0;
};
