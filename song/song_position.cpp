/*
 * Maps tracker positions (order entry and row) to sample offsets of a song and back, and reads and
 * writes them as text. SongTimeline flattens the order list once into a running row count, with
 * each row lasting rowSamples_ samples. Lookups go from a position to its running row and then its
 * sample, or from a sample to a running row and back to a position. carrySample uses two timelines
 * to move a sample from one version of a song onto another.
 */
#include "song/song_position.h"

#include <algorithm>
#include <charconv>

#include "song/song_limits.h"

namespace {

// Nine digits keep a number below 10^9, inside 32 bits. from_chars must also use up the whole
// text, so a sign, a space or a trailing character fails.
bool parseNumber(std::string_view text, std::uint32_t& value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    return problem == std::errc{} && end == text.data() + text.size();
}

}  // namespace

bool parseSongPosition(const std::string& text, SongPosition& position, std::string& error)
{
    const std::string_view all(text);
    // Without a colon the whole text is the entry and the row stays 0. "3:" fails on its empty
    // row, and "3:4:5" fails because "4:5" is not all digits.
    const std::size_t colon = all.find(':');
    SongPosition read;
    bool valid = parseNumber(all.substr(0, colon), read.entry);
    if (valid && colon != std::string_view::npos) {
        valid = parseNumber(all.substr(colon + 1), read.row);
    }
    if (!valid) {
        error = "expected ORDER or ORDER:ROW (an order entry and a row, counted from 0), got '" + text + "'";
        return false;
    }
    position = read;
    return true;
}

std::string positionText(SongPosition position)
{
    std::string text = std::to_string(position.entry);
    if (position.row != 0) {
        text += ":" + std::to_string(position.row);
    }
    return text;
}

// firstRows_ is the running row total before each entry: entries playing patterns of 64 and 32
// rows get first rows 0 and 64, and totalRows_ ends at 96.
SongTimeline::SongTimeline(const Song& song) : rowSamples_(6 * samplesPerTickAt(song.tempo))
{
    for (std::uint32_t entry = 0; entry < song.orderLength; ++entry) {
        const std::uint8_t pattern = song.order[entry];
        firstRows_.push_back(totalRows_);
        patterns_.push_back(pattern);
        rowCounts_.push_back(song.patterns[pattern]->rowCount);
        totalRows_ += song.patterns[pattern]->rowCount;
    }
}

std::string SongTimeline::check(SongPosition position) const
{
    if (position.entry >= entries()) {
        return "order entry " + std::to_string(position.entry) + " does not exist: the order list has " +
               std::to_string(entries()) + (entries() == 1 ? " entry (0)" : " entries (0 to " +
               std::to_string(entries() - 1) + ")");
    }
    const std::uint32_t rows = rowsOf(position.entry);
    if (position.row >= rows) {
        return "row " + std::to_string(position.row) + " does not exist: order entry " +
               std::to_string(position.entry) + " plays pattern " + std::to_string(patternOf(position.entry)) +
               ", which has " + std::to_string(rows) + (rows == 1 ? " row (0)" : " rows (0 to " +
               std::to_string(rows - 1) + ")");
    }
    return {};
}

std::string SongTimeline::checkEnd(SongPosition position) const
{
    if (position.entry == entries() && position.row == 0) {
        return {};
    }
    return check(position);
}

SongPosition SongTimeline::clamp(SongPosition position) const
{
    // An entry past the end becomes row 0 of the last entry. A row past its entry's pattern
    // becomes that pattern's last row.
    if (position.entry >= entries()) {
        return SongPosition{entries() - 1, 0};
    }
    return SongPosition{position.entry, std::min(position.row, rowsOf(position.entry) - 1)};
}

std::uint64_t SongTimeline::sampleOf(SongPosition position) const
{
    return std::uint64_t{rowOf(position)} * rowSamples_;
}

SongPosition SongTimeline::positionAt(std::uint64_t sample) const
{
    // The min keeps a sample at or past the end on the last row. With 1000-sample rows and first
    // rows 0 and 64, sample 64500 is running row 64: entry 1, row 0.
    return positionOfRow(static_cast<std::uint32_t>(std::min<std::uint64_t>(sample / rowSamples_, totalRows_ - 1)));
}

std::uint32_t SongTimeline::rowOf(SongPosition position) const
{
    return position.entry >= entries() ? totalRows_ : firstRows_[position.entry] + position.row;
}

SongPosition SongTimeline::positionOfRow(std::uint32_t row) const
{
    if (row >= totalRows_) {
        return SongPosition{entries(), 0};
    }
    // The last entry whose first row is at or before `row`.
    const auto after = std::upper_bound(firstRows_.begin(), firstRows_.end(), row);
    // upper_bound finds the first entry starting after `row`, so the entry before it holds the
    // row. With first rows 0 and 64, row 70 gives entry 1, row 6.
    const auto entry = static_cast<std::uint32_t>(after - firstRows_.begin()) - 1;
    return SongPosition{entry, row - firstRows_[entry]};
}

std::uint64_t carrySample(const SongTimeline& from, std::uint64_t sample, const SongTimeline& to)
{
    if (sample >= from.totalSamples()) {
        return to.totalSamples();
    }
    const SongPosition position = from.positionAt(sample);
    const SongPosition carried = to.clamp(position);
    const std::uint64_t rowStart = to.sampleOf(carried);
    if (!(carried == position)) {
        return rowStart;
    }
    const std::uint64_t offset = sample - from.sampleOf(position);
    // The offset is scaled by the ratio of row lengths: offset 600 in 1200-sample rows becomes 450
    // in 900-sample rows.
    return rowStart + offset * to.rowSamples() / from.rowSamples();
}
