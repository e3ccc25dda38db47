#include "web/web_player.h"

#include <cstdint>
#include <string_view>

#include "song/song_limits.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "synth/random.h"
#include "web/json_text.h"

namespace {

std::string minutes(std::uint64_t samples)
{
    return std::to_string(samples / 44100 / 60) + " minutes";
}

}  // namespace

bool WebPlayer::load(const std::uint8_t* bytes, std::size_t size, SongForm form)
{
    error_.clear();
    errorLine_ = 0;
    errorColumn_ = 0;
    if (size == 0) {
        error_ = "empty; not a song";
        return false;
    }
    const std::string_view source(reinterpret_cast<const char*>(bytes), size);
    const bool text = form == SongForm::text || (form == SongForm::guess && looksLikeSongText(source));
    SongRecords records;
    std::vector<std::uint8_t> block;
    if (text) {
        TextError textError;
        if (!parseSongText(source, records, textError)) {
            error_ = textError.message;
            errorLine_ = textError.line;
            errorColumn_ = textError.column;
            return false;
        }
        block = encodeBlock(records);
    } else {
        std::string reason;
        block.assign(bytes, bytes + size);
        if (!decodeBlock(block.data(), static_cast<std::uint32_t>(block.size()), records, nullptr, &reason)) {
            error_ = reason;
            return false;
        }
    }

    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    std::unique_ptr<Song> song = readSong(reader);
    if (!song) {
        error_ = "the song could not be read";
        return false;
    }
    const std::string broken = checkSongLimits(*song);
    if (!broken.empty()) {
        error_ = "the song cannot be played: " + broken;
        return false;
    }
    if (songSampleCount(*song) > maxSamples) {
        error_ = "the song lasts " + minutes(songSampleCount(*song)) + "; the page plays songs of up to "
                 + minutes(maxSamples);
        return false;
    }

    // The sequencer still points at the old song: it lets go of it in
    // rewind(), before anything reads the song again.
    song_ = std::move(song);
    records_ = std::move(records);
    fromText_ = text;
    rewind();
    return true;
}

std::string WebPlayer::songText() const
{
    return song_ ? writeSongText(records_) : std::string();
}

std::string WebPlayer::describe() const
{
    if (!song_) {
        return "null";
    }
    std::string out = "{\"tempo\":" + std::to_string(song_->tempo) + ",\"volume\":"
                      + std::to_string(song_->masterVolume) + ",\"samplesPerRow\":"
                      + std::to_string(Sequencer::ticksPerRow * sequencer_.samplesPerTick)
                      + ",\"totalSamples\":" + std::to_string(output_.sampleCount) + ",\"order\":[";
    for (std::size_t i = 0; i < records_.order.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(records_.order[i]);
    }
    out += "],\"patterns\":[";
    for (std::size_t p = 0; p < records_.patterns.size(); ++p) {
        const PatternRecord& pattern = records_.patterns[p];
        out += (p == 0 ? "[" : ",[");
        for (std::size_t row = 0; row < pattern.rowCount; ++row) {
            out += (row == 0 ? "[" : ",[");
            for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
                const bool stored = row < pattern.tracks[t].size();
                out += (t == 0 ? "" : ",") + jsonString(stored ? cellText(pattern.tracks[t][row]) : cellText({}));
            }
            out += ']';
        }
        out += ']';
    }
    return out + "]}";
}

void WebPlayer::rewind()
{
    // The noise generator is the process's one: the song's noise starts
    // from the generator's first state, as in a whole-song render.
    restartRandom();
    output_ = sequencer_.start(*song_);
    applyChannels(false);
    ended_ = output_.sampleCount == 0;
    rowPosition_ = {};
    rowStart_ = 0;
    rowLength_ = 0;
}

SongPosition WebPlayer::next() const
{
    return {sequencer_.orderIndex, sequencer_.row};
}

bool WebPlayer::before(SongPosition a, SongPosition b) const
{
    return a.entry < b.entry || (a.entry == b.entry && a.row < b.row);
}

SongPosition WebPlayer::normalized(SongPosition position, bool& pastEnd) const
{
    while (position.entry < song_->orderLength
           && position.row >= song_->patterns[song_->order[position.entry]]->rowCount) {
        position = {position.entry + 1, 0};
    }
    pastEnd = position.entry >= song_->orderLength;
    return position;
}

void WebPlayer::seek(SongPosition position)
{
    seekStep(position, UINT32_MAX);
}

bool WebPlayer::seekStep(SongPosition position, std::uint32_t rows)
{
    if (!song_) {
        return true;
    }
    bool pastEnd = false;
    const SongPosition target = normalized(position, pastEnd);
    if (pastEnd && ended_) {
        return true;
    }
    if (ended_ || before(target, next())) {
        rewind();
    }
    applyChannels(false);
    if (pastEnd) {
        ended_ = true;
        return true;
    }
    for (std::uint32_t rendered = 0; rendered < rows && !ended_ && before(next(), target); ++rendered) {
        step();
    }
    return ended_ || !before(next(), target);
}

bool WebPlayer::step()
{
    if (ended_) {
        return false;
    }
    rowPosition_ = next();
    const bool more = stepRow(sequencer_, output_.samples, output_);
    rowLength_ = Sequencer::ticksPerRow * sequencer_.samplesPerTick;
    rowStart_ = sequencer_.copyPosition - rowLength_;
    ended_ = !more;
    return true;
}

void WebPlayer::setChannels(const ChannelMix& mix, bool fade)
{
    channels_ = mix;
    applyChannels(fade);
}

void WebPlayer::applyChannels(bool fade)
{
    if (fade) {
        applyMixFading(channels_, sequencer_);
    } else {
        applyMixAtOnce(channels_, sequencer_);
    }
}
