// The C library (include/vornel/vornel.h) over the engine: a song read and
// checked as the players read it, rendered by a song cursor into its
// whole-song buffer, from which the caller's pieces are copied; a seek goes
// on from the cursor's nearest resume point.
#include "vornel/vornel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "sequencer/channel_mix.h"
#include "sequencer/song_cursor.h"
#include "song/line_text.h"
#include "song/playable_song.h"

struct vornel_song {
    std::unique_ptr<Song> song;
    SongCursor cursor;
    // The next sample to hand out; the cursor has rendered up to its
    // renderedTo(), never less.
    std::uint32_t position = 0;
    // Set when rendering failed (memory): the song ends there.
    bool failed = false;
};

namespace {

// The engine's global state (the noise generator, the kernel choice) is
// used by one call at a time.
std::mutex engineLock;

void report(vornel_status* status, vornel_status value, char* message, std::size_t size, const char* text)
{
    if (status != nullptr) {
        *status = value;
    }
    if (message != nullptr && size > 0) {
        LineText(message, size) << text;
    }
}

// Mutes or solos a channel, numbered from 1.
vornel_status setChannel(vornel_song* song, int channel, bool on, void (ChannelMix::*set)(int, bool))
{
    if (song == nullptr || channel < 1 || channel > channelCount) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    ChannelMix mix = song->cursor.channels();
    (mix.*set)(channel - 1, on);
    song->cursor.setChannels(mix, false);
    return VORNEL_OK;
}

// Renders on until sample `until` is rendered or the song ends: the rows
// that take, no more, so that a mute set next applies from the next row.
void renderUntil(vornel_song& song, std::uint32_t until)
{
    SongCursor& cursor = song.cursor;
    const std::uint32_t rowSamples = cursor.timeline().rowSamples();
    while (!cursor.ended() && cursor.renderedTo() < until) {
        const std::uint64_t missing = until - cursor.renderedTo();
        cursor.stepRun(static_cast<std::uint32_t>((missing + rowSamples - 1) / rowSamples));
    }
}

}  // namespace

extern "C" {

vornel_song* vornel_open(const void* block, size_t size, vornel_status* status, char* message, size_t message_size)
{
    if (block == nullptr || size > UINT32_MAX) {
        report(status, VORNEL_ERROR_ARGUMENT, message, message_size,
               block == nullptr ? "no song block given" : "the song block is larger than any song");
        return nullptr;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    try {
        SongRefusal refusal = SongRefusal::none;
        char problem[VORNEL_MESSAGE_SIZE];
        std::unique_ptr<Song> read = readPlayableSong(static_cast<const std::uint8_t*>(block),
                                                      static_cast<std::uint32_t>(size), refusal, problem,
                                                      sizeof problem);
        if (!read) {
            report(status, refusal == SongRefusal::limits ? VORNEL_ERROR_LIMITS : VORNEL_ERROR_UNREADABLE, message,
                   message_size, problem);
            return nullptr;
        }
        auto song = std::make_unique<vornel_song>();
        song->song = std::move(read);
        // As fast as the players and `vornel render`: the same blocks, on
        // two threads where the machine has two cores.
        song->cursor.setRenderThreads(Sequencer::machineRenderThreads());
        song->cursor.start(*song->song);
        report(status, VORNEL_OK, message, message_size, "");
        return song.release();
    } catch (const std::bad_alloc&) {
        report(status, VORNEL_ERROR_MEMORY, message, message_size, "not enough memory to open the song");
        return nullptr;
    }
}

uint32_t vornel_length(const vornel_song* song)
{
    return song == nullptr ? 0 : song->cursor.totalSamples();
}

size_t vornel_render(vornel_song* song, int16_t* samples, size_t count)
{
    if (song == nullptr || samples == nullptr) {
        return 0;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    const std::uint32_t end = song->cursor.totalSamples();
    const std::size_t wanted = std::min<std::size_t>(count, end - song->position);
    const std::uint32_t until = song->position + static_cast<std::uint32_t>(wanted);
    try {
        if (!song->failed) {
            renderUntil(*song, until);
        }
    } catch (const std::bad_alloc&) {
        song->failed = true;
    }
    const auto ready = static_cast<std::uint32_t>(std::min<std::uint64_t>(until, song->cursor.renderedTo()));
    const std::size_t given = ready > song->position ? ready - song->position : 0;
    std::memcpy(samples, song->cursor.samples() + song->position, given * sizeof(int16_t));
    song->position += static_cast<std::uint32_t>(given);
    return given;
}

size_t vornel_render_stereo(vornel_song* song, int16_t* frames, size_t count)
{
    if (song == nullptr || frames == nullptr) {
        return 0;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    SongCursor& cursor = song->cursor;
    const std::uint32_t end = cursor.totalSamples();
    const std::size_t wanted = std::min<std::size_t>(count, end - song->position);
    const std::uint32_t until = song->position + static_cast<std::uint32_t>(wanted);
    try {
        if (!cursor.stereo() && !song->failed) {
            // The sides from here on: the song again, now in stereo, from its
            // start to the row of its place.
            cursor.setStereo(true);
            try {
                cursor.start(*song->song);
            } catch (const std::bad_alloc&) {
                // No room for the sides: back to the mono song (whose
                // memory is free again), ended until a seek.
                cursor.setStereo(false);
                cursor.start(*song->song);
                throw;
            }
            cursor.seek(song->position / cursor.timeline().rowSamples());
        }
        if (!song->failed) {
            renderUntil(*song, until);
        }
    } catch (const std::bad_alloc&) {
        song->failed = true;
    }
    const auto ready = static_cast<std::uint32_t>(std::min<std::uint64_t>(until, cursor.renderedTo()));
    const std::size_t given = ready > song->position && cursor.stereo() ? ready - song->position : 0;
    const std::int16_t* left = cursor.leftSamples() + song->position;
    const std::int16_t* right = cursor.rightSamples() + song->position;
    for (std::size_t i = 0; i < given; ++i) {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    song->position += static_cast<std::uint32_t>(given);
    return given;
}

vornel_status vornel_seek(vornel_song* song, unsigned order, unsigned row)
{
    if (song == nullptr || order >= song->song->orderLength ||
        row >= song->song->patterns[song->song->order[order]]->rowCount) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    try {
        song->failed = false;
        SongCursor& cursor = song->cursor;
        cursor.seek(cursor.timeline().rowOf(SongPosition{order, row}));
        song->position = static_cast<std::uint32_t>(cursor.renderedTo());
    } catch (const std::bad_alloc&) {
        song->failed = true;
        return VORNEL_ERROR_MEMORY;
    }
    return VORNEL_OK;
}

vornel_status vornel_mute(vornel_song* song, int channel, int on)
{
    return setChannel(song, channel, on != 0, &ChannelMix::setMuted);
}

vornel_status vornel_solo(vornel_song* song, int channel, int on)
{
    return setChannel(song, channel, on != 0, &ChannelMix::setSoloed);
}

void vornel_close(vornel_song* song)
{
    const std::lock_guard<std::mutex> guard(engineLock);
    delete song;
}

const char* vornel_status_text(vornel_status status)
{
    switch (status) {
    case VORNEL_OK:
        return "no error";
    case VORNEL_ERROR_UNREADABLE:
        return "the song block cannot be read";
    case VORNEL_ERROR_LIMITS:
        return "the song breaks a limit a player needs";
    case VORNEL_ERROR_MEMORY:
        return "not enough memory";
    case VORNEL_ERROR_ARGUMENT:
        return "an argument is out of range";
    }
    return "unknown status";
}

}  // extern "C"
