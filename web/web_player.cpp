/*
 * WebPlayer keeps three songs: current_, which plays; edit_, an edited song rendered beside it
 * until takeOver swaps it in; and scout_, a cursor rendering ahead of current_ for resume points.
 * read turns the input bytes into a Loaded song by way of a song block, whether the input is a
 * text or a block. It turns away songs that break the limits or last longer than maxSamples. load
 * and edit both start from read. step renders one row and records its position, start and length
 * for the row queries, and forgetRow clears these whenever the playing song changes.
 */
#include "web/web_player.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "sequencer/sample_wrap.h"
#include "song/json_text.h"
#include "song/song_limits.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "synth/sample_rate.h"

namespace {

std::string minutes(std::uint64_t samples)
{
    // Dividing by sampleRate gives whole seconds, and dividing by 60 gives whole minutes, rounded
    // down, so 119 seconds of samples reads as 1 minute.
    return std::to_string(samples / sampleRate / 60) + " minutes";
}

}  // namespace

std::unique_ptr<WebPlayer::Loaded> WebPlayer::read(const std::uint8_t* bytes, std::size_t size, SongForm form)
{
    // Clearing the error fields first means each call reports only its own failure.
    error_.clear();
    errorLine_ = 0;
    errorColumn_ = 0;
    if (size == 0) {
        error_ = "empty; not a song";
        return nullptr;
    }
    const std::string_view source(reinterpret_cast<const char*>(bytes), size);
    // With guess, the bytes are read as a text only when looksLikeSongText agrees; otherwise they
    // are taken as a block.
    const bool text = form == SongForm::text || (form == SongForm::guess && looksLikeSongText(source));
    auto loaded = std::make_unique<Loaded>();
    std::vector<std::uint8_t> block;
    if (text) {
        TextError textError;
        if (!parseSongText(source, loaded->records, textError, library_)) {
            error_ = textError.message;
            errorLine_ = textError.line;
            errorColumn_ = textError.column;
            return nullptr;
        }
        // A text is encoded into a block as well, so both forms reach readSong through the same
        // buffer.
        block = encodeBlock(loaded->records);
    } else {
        std::string reason;
        // The bytes are copied into block so that the same buffer feeds decodeBlock here and
        // SongReader below.
        block.assign(bytes, bytes + size);
        if (!decodeBlock(block.data(), static_cast<std::uint32_t>(block.size()), loaded->records, nullptr, &reason)) {
            error_ = reason;
            return nullptr;
        }
    }

    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    loaded->song = readSong(reader);
    if (!loaded->song) {
        error_ = "the song could not be read";
        return nullptr;
    }
    const std::string broken = checkSongLimits(*loaded->song);
    if (!broken.empty()) {
        error_ = "the song cannot be played: " + broken;
        return nullptr;
    }
    if (songSampleCount(*loaded->song) > maxSamples) {
        error_ = "the song lasts " + minutes(songSampleCount(*loaded->song)) + "; the page plays songs of up to "
                 + minutes(maxSamples);
        return nullptr;
    }
    loaded->fromText = text;
    // Every song read takes the current mix without a fade, so mutes and solos carry over to it.
    loaded->cursor.setChannels(channels_, false);
    return loaded;
}

bool WebPlayer::load(const std::uint8_t* bytes, std::size_t size, SongForm form)
{
    std::unique_ptr<Loaded> loaded = read(bytes, size, form);
    if (!loaded) {
        return false;
    }
    playFromStart(std::move(loaded));
    return true;
}

bool WebPlayer::edit(const std::uint8_t* bytes, std::size_t size, SongForm form)
{
    std::unique_ptr<Loaded> loaded = read(bytes, size, form);
    if (!loaded) {
        return false;
    }
    // When no song plays, or when the playing song's samples and the edit's together would pass
    // maxSamples, the edit replaces the song and plays from the start.
    if (!current_ ||
        std::uint64_t{current_->cursor.totalSamples()} + songSampleCount(*loaded->song) > maxSamples) {
        playFromStart(std::move(loaded));
        return true;
    }
    // The scout's memory goes to the edit; it starts again with the song
    // that then plays.
    scout_.reset();
    // Compared with the newest song: the points of an edit under way serve
    // as far as this one leaves its rows alone.
    loaded->cursor.startEdited(*loaded->song, newest().cursor);
    edit_ = std::move(loaded);
    return true;
}

void WebPlayer::playFromStart(std::unique_ptr<Loaded> loaded)
{
    // Any edit or scout belonged to the old song, so both are dropped, and scouted_ is cleared so
    // scouting can begin again.
    loaded->cursor.start(*loaded->song);
    edit_.reset();
    scout_.reset();
    scouted_ = false;
    current_ = std::move(loaded);
    forgetRow();
    makeRoomForAnEdit();
}

void WebPlayer::makeRoomForAnEdit()
{
    // An edit's whole-song buffers come beside the song's. Memory that
    // WebAssembly takes from the system for the first time costs a lot
    // more than memory used before: it is taken and touched now, while
    // the song starts, rather than while it plays, and then left to the
    // allocator for the edit.
    const std::size_t bytes = std::size_t{totalSamples()} * (sizeof(float) + sizeof(std::int16_t));
    // This is the test edit makes: an edit as long as this song would pass maxSamples and play
    // from the start instead, so no room is taken.
    if (std::uint64_t{totalSamples()} * 2 > maxSamples) {
        return;  // no edit renders beside this song
    }
    // Each sample needs a float and an int16. The block is freed when the function returns, and a
    // failed allocation is simply ignored.
    const std::unique_ptr<char[]> room(new (std::nothrow) char[bytes]);
    if (room) {
        std::memset(room.get(), 0, bytes);
    }
}

std::uint64_t WebPlayer::wrapped() const
{
    if (!current_) {
        return 0;
    }
    const SongCursor& cursor = current_->cursor;
    const auto& mix = cursor.sequencer().mixBuffer;
    std::uint64_t count = 0;
    // Counts only the rendered range of the mix buffer, testing each sample against the song's
    // master volume.
    for (std::uint64_t i = cursor.renderedFrom(); i < cursor.renderedTo(); ++i) {
        count += mixSampleWraps(mix[i], current_->song->masterVolume) ? 1 : 0;
    }
    return count;
}

std::string WebPlayer::songText() const
{
    // Empty with no song; otherwise the text is written again from newest()'s records.
    return current_ ? writeSongText(newest().records) : std::string();
}

std::string WebPlayer::describe() const
{
    if (!current_) {
        return "null";
    }
    const Loaded& song = newest();
    const SongRecords& records = song.records;
    std::string out = "{\"tempo\":" + std::to_string(song.song->tempo) + ",\"volume\":"
                      + std::to_string(song.song->masterVolume) + ",\"samplesPerRow\":"
                      + std::to_string(song.cursor.timeline().rowSamples())
                      + ",\"totalSamples\":" + std::to_string(song.cursor.totalSamples()) + ",\"order\":[";
    for (std::size_t i = 0; i < records.order.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(records.order[i]);
    }
    out += "],\"patterns\":[";
    for (std::size_t p = 0; p < records.patterns.size(); ++p) {
        const PatternRecord& pattern = records.patterns[p];
        out += (p == 0 ? "[" : ",[");
        for (std::size_t row = 0; row < pattern.rowCount; ++row) {
            out += (row == 0 ? "[" : ",[");
            for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
                // A track shorter than the pattern gives the empty cell's text for the rows it
                // lacks.
                const bool stored = row < pattern.tracks[t].size();
                out += (t == 0 ? "" : ",") + jsonString(stored ? cellText(pattern.tracks[t][row]) : cellText({}));
            }
            out += ']';
        }
        out += ']';
    }
    return out + "]}";
}

bool WebPlayer::chase(std::uint64_t sample, std::uint32_t rows)
{
    // With no edit there is nothing to catch up, so it reports being there.
    if (!edit_) {
        return true;
    }
    return edit_->cursor.chaseStep(current_->cursor.timeline(), sample, rows);
}

std::uint64_t WebPlayer::carry(std::uint64_t sample) const
{
    // With no edit, a sample stands at its own place.
    return edit_ ? carrySample(current_->cursor.timeline(), sample, edit_->cursor.timeline()) : sample;
}

bool WebPlayer::editSplices() const
{
    // Equal row lengths mean that a sample's offset within its row is the same in both songs.
    return edit_ && edit_->cursor.timeline().rowSamples() == current_->cursor.timeline().rowSamples();
}

void WebPlayer::takeOver()
{
    if (!edit_) {
        return;
    }
    // The scout followed the old song, so it is dropped and scouting starts again on the new one.
    // The row queries are forgotten too.
    scout_.reset();
    scouted_ = false;
    current_ = std::move(edit_);
    forgetRow();
}

bool WebPlayer::scout(std::uint32_t rows)
{
    // There is no scouting with no song, while an edit is pending, or once the song has been
    // scouted to its end.
    if (!current_ || edit_ || scouted_) {
        return false;
    }
    if (!scout_) {
        scout_ = std::make_unique<SongCursor>();
        scout_->startScouting(current_->cursor);
    }
    // Once scout has nothing more to render, the cursor is freed, and scouted_ stops later calls
    // from starting over.
    if (!scout_->scout(rows)) {
        scout_.reset();
        scouted_ = true;
    }
    return !scouted_;
}

void WebPlayer::forgetRow()
{
    rowPosition_ = {};
    rowStart_ = 0;
    rowLength_ = 0;
}

SongPosition WebPlayer::next() const
{
    return current_ ? current_->cursor.next() : SongPosition{};
}

std::uint32_t WebPlayer::nextSample() const
{
    if (!current_) {
        return 0;
    }
    const SongTimeline& timeline = current_->cursor.timeline();
    // The timeline's sample for the next position is narrowed to 32 bits for the page.
    return static_cast<std::uint32_t>(timeline.sampleOf(current_->cursor.next()));
}

std::uint32_t WebPlayer::rowOf(SongPosition position) const
{
    const SongTimeline& timeline = current_->cursor.timeline();
    // Every pattern has a row: the next entry's first is there.
    if (position.entry < timeline.entries() && position.row >= timeline.rowsOf(position.entry)) {
        position = {position.entry + 1, 0};
    }
    return timeline.rowOf(position);
}

void WebPlayer::seek(SongPosition position)
{
    // UINT32_MAX rows lets seekStep reach the position in a single call.
    seekStep(position, UINT32_MAX);
}

bool WebPlayer::seekStep(SongPosition position, std::uint32_t rows)
{
    if (!current_) {
        return true;
    }
    // What is rendered from here on has the channels set exactly.
    current_->cursor.setChannels(channels_, false);
    return current_->cursor.seekStep(rowOf(position), rows);
}

bool WebPlayer::step()
{
    // With no song, ended() is expected to hold, so current_ is only used below it.
    if (ended()) {
        return false;
    }
    SongCursor& cursor = current_->cursor;
    // The position is taken before step advances the cursor, so rowPosition_ names the row just
    // rendered.
    rowPosition_ = cursor.next();
    cursor.step();
    rowLength_ = cursor.timeline().rowSamples();
    // The start is the end of what is rendered minus one row. With rows of 6000 samples, rendering
    // the third row ends at 18000, so that row starts at 12000.
    rowStart_ = static_cast<std::uint32_t>(cursor.renderedTo()) - rowLength_;
    return true;
}

void WebPlayer::setChannels(const ChannelMix& mix, bool fade)
{
    channels_ = mix;
    if (current_) {
        // Only the playing song fades. The edit takes the mix at once, since it is not the song
        // that plays.
        current_->cursor.setChannels(channels_, fade);
    }
    if (edit_) {
        edit_->cursor.setChannels(channels_, false);
    }
}
