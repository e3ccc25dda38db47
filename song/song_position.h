#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"

// A place in a song as trackers show it: an order entry and a row of the
// pattern it plays, both counted from 0.
struct SongPosition {
    std::uint32_t entry = 0;
    std::uint32_t row = 0;

    bool operator==(const SongPosition&) const = default;
};

// Reads "ORDER" or "ORDER:ROW" (decimal numbers). On failure returns false
// and sets `error` to a one-line reason.
bool parseSongPosition(const std::string& text, SongPosition& position, std::string& error);

// Where each row of a song lies in its samples. The song must meet the
// song limits.
class SongTimeline {
public:
    explicit SongTimeline(const Song& song);

    std::uint32_t entries() const { return static_cast<std::uint32_t>(firstRows_.size()); }
    std::uint8_t patternOf(std::uint32_t entry) const { return patterns_[entry]; }
    std::uint32_t rowsOf(std::uint32_t entry) const { return rowCounts_[entry]; }
    std::uint32_t rowSamples() const { return rowSamples_; }
    std::uint64_t totalSamples() const { return std::uint64_t{totalRows_} * rowSamples_; }
    // Rows counted through the whole song, from 0.
    std::uint32_t totalRows() const { return totalRows_; }

    // An empty string when the position lies in the song; otherwise a
    // one-line reason.
    std::string check(SongPosition position) const;
    // check, also accepting the song's end (one past the last entry, row 0).
    std::string checkEnd(SongPosition position) const;
    // The same position or, where the song has no such place any more, the
    // nearest one: the last entry, the pattern's last row.
    SongPosition clamp(SongPosition position) const;

    // The first sample of the position's row (the song's length for its end).
    std::uint64_t sampleOf(SongPosition position) const;
    // The row that sample `sample` lies in (the last row for a sample past
    // the end).
    SongPosition positionAt(std::uint64_t sample) const;
    // The position's row counted through the whole song (totalRows() for
    // the song's end), and back: the song's end for a row past the last.
    std::uint32_t rowOf(SongPosition position) const;
    SongPosition positionOfRow(std::uint32_t row) const;

private:
    std::uint32_t rowSamples_ = 0;
    std::uint32_t totalRows_ = 0;
    std::vector<std::uint32_t> firstRows_;  // per entry, its first row within the song
    std::vector<std::uint8_t> patterns_;
    std::vector<std::uint32_t> rowCounts_;
};

// The sample of song `to` that stands where sample `sample` of song `from`
// stands: the same order entry and row (or the nearest that `to` has), and
// the same share of the row. Between two versions of a song with rows of
// one length it is the very sample within the row.
std::uint64_t carrySample(const SongTimeline& from, std::uint64_t sample, const SongTimeline& to);

// "2" for the first row of entry 2, "2:16" for any other.
std::string positionText(SongPosition position);
