// The C library (include/vornel/vornel.h) over the engine: a song read and
// checked as the players read it, rendered by a song cursor into a window
// of a few rows that moves on through the song, from which the caller's
// pieces are copied (16-bit) or taken from the mix (float); a seek goes on
// from the cursor's nearest resume point.
#include "vornel/vornel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "libvornel/library_calls.h"
#include "sequencer/channel_mix.h"
#include "sequencer/song_cursor.h"
#include "song/file_kind.h"
#include "song/line_text.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_reader.h"

struct vornel_song {
    std::unique_ptr<Song> song;
    SongCursor cursor;
    // The next sample to hand out; the cursor has rendered up to its
    // renderedTo(), never less.
    std::uint32_t position = 0;
    // Set when rendering failed (memory): nothing is handed out until a
    // seek succeeds.
    bool failed = false;
};

namespace {

// The engine's global state (the noise generator, the kernel choice) is
// used by one call at a time.
std::mutex engineLock;

// Why bytes that do not read as a song block are none: what they are
// instead, when that can be told.
void describeUnreadable(const std::uint8_t* block, std::size_t size, char* problem, std::size_t problemSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(block), size);
    const std::string kind = otherFileKind(bytes);
    LineText line(problem, problemSize);
    if (!kind.empty()) {
        line << kind.c_str() << ", not a song block";
    } else if (size > 0 && looksLikeSongText(bytes)) {
        line << "a song text, not a song block (vornel compile turns it into one)";
    } else {
        line << "the song block is cut short or holds an unknown node";
    }
}

// Mutes or solos a channel, numbered from 1.
vornel_status setChannel(vornel_song* song, int channel, bool on, void (ChannelMix::*set)(int, bool))
{
    if (song == nullptr || !channelInRange(channel)) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    ChannelMix mix = song->cursor.channels();
    (mix.*set)(channel - 1, on);
    song->cursor.setChannels(mix, false);
    return VORNEL_OK;
}

// The samples an open song renders at once: the cursor's window holds at
// least these (and two rows), whatever the song's length.
constexpr std::uint32_t windowSamples = 1u << 16;

// Renders the rows on towards sample `until` that the window takes (at
// least one), no more, so that a mute set next applies from the next row;
// false at the song's end.
bool renderTowards(vornel_song& song, std::uint32_t until)
{
    SongCursor& cursor = song.cursor;
    const std::uint32_t rowSamples = cursor.timeline().rowSamples();
    const std::uint64_t missing = until - cursor.renderedTo();
    return cursor.stepRun(static_cast<std::uint32_t>((missing + rowSamples - 1) / rowSamples));
}

// The mix before the 16-bit conversion, scaled by the master volume.
float floatSample(float mix, std::uint8_t masterVolume)
{
    return static_cast<float>(static_cast<double>(mix) * static_cast<double>(masterVolume) / 255.0);
}

// Makes the song render stereo sides from its place on: the song again,
// now in stereo, from its start to the row of its place. Throws
// std::bad_alloc when there is no room for the sides; the song is then
// back to mono (whose memory is free again).
void startStereo(vornel_song& song)
{
    SongCursor& cursor = song.cursor;
    cursor.setStereo(true);
    try {
        cursor.start(*song.song);
    } catch (const std::bad_alloc&) {
        cursor.setStereo(false);
        cursor.start(*song.song);
        throw;
    }
    cursor.seek(song.position / cursor.timeline().rowSamples());
}

// Copies `count` frames from the song's place into `out`, after the
// `offset` frames already there.
void handOut(const vornel_song& song, void* out, std::size_t offset, std::size_t count, vornel_format format,
             int channels)
{
    const Sequencer& sequencer = song.cursor.sequencer();
    const std::uint8_t volume = song.song->masterVolume;
    const std::uint32_t at = song.position;
    if (channels == 1 && format == VORNEL_FORMAT_INT16) {
        std::memcpy(static_cast<std::int16_t*>(out) + offset, song.cursor.samplesAt(at), count * sizeof(std::int16_t));
    } else if (channels == 1) {
        float* samples = static_cast<float*>(out) + offset;
        const float* mix = sequencer.at(sequencer.mixBuffer, at);
        for (std::size_t i = 0; i < count; ++i) {
            samples[i] = floatSample(mix[i], volume);
        }
    } else if (format == VORNEL_FORMAT_INT16) {
        std::int16_t* frames = static_cast<std::int16_t*>(out) + 2 * offset;
        const std::int16_t* left = sequencer.at(sequencer.pcmLeft, at);
        const std::int16_t* right = sequencer.at(sequencer.pcmRight, at);
        for (std::size_t i = 0; i < count; ++i) {
            frames[2 * i] = left[i];
            frames[2 * i + 1] = right[i];
        }
    } else {
        float* frames = static_cast<float*>(out) + 2 * offset;
        const float* left = sequencer.at(sequencer.mixLeft, at);
        const float* right = sequencer.at(sequencer.mixRight, at);
        for (std::size_t i = 0; i < count; ++i) {
            frames[2 * i] = floatSample(left[i], volume);
            frames[2 * i + 1] = floatSample(right[i], volume);
        }
    }
}

// Hands out up to `count` frames of the given format and channels; see
// vornel_render_frames. The rows are rendered a window at a time, each
// handed out before the window moves on.
ptrdiff_t render(vornel_song* song, void* out, std::size_t count, vornel_format format, int channels)
{
    const std::lock_guard<std::mutex> guard(engineLock);
    if (song->failed) {
        return -VORNEL_ERROR_MEMORY;
    }
    SongCursor& cursor = song->cursor;
    const std::uint32_t end = cursor.totalSamples();
    const std::size_t wanted =
        std::min<std::size_t>({count, static_cast<std::size_t>(PTRDIFF_MAX), std::size_t{end - song->position}});
    const std::uint32_t until = song->position + static_cast<std::uint32_t>(wanted);
    std::size_t given = 0;
    try {
        if (channels == 2 && !cursor.stereo()) {
            startStereo(*song);
        }
        while (given < wanted) {
            if (cursor.renderedTo() <= song->position && !renderTowards(*song, until)) {
                break;
            }
            // Only whole rows count as rendered: a row cut short by a
            // failure is never handed out.
            const auto ready = static_cast<std::size_t>(std::min<std::uint64_t>(until, cursor.renderedTo()) -
                                                        std::min<std::uint64_t>(song->position, cursor.renderedTo()));
            handOut(*song, out, given, ready, format, channels);
            given += ready;
            song->position += static_cast<std::uint32_t>(ready);
            cursor.letGo(song->position);
        }
    } catch (const std::bad_alloc&) {
        song->failed = true;
    }
    if (given == 0 && song->failed) {
        return -VORNEL_ERROR_MEMORY;
    }
    return static_cast<ptrdiff_t>(given);
}

}  // namespace

extern "C" {

vornel_song* vornel_open(const void* block, size_t size, vornel_status* status, char* message, size_t message_size)
{
    if (const char* problem = blockArgumentProblem(block, size)) {
        report(status, VORNEL_ERROR_ARGUMENT, message, message_size, problem);
        return nullptr;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(block);
        char problem[VORNEL_MESSAGE_SIZE];
        SongReader reader(bytes, static_cast<std::uint32_t>(size));
        std::unique_ptr<Song> read = readSong(reader);
        if (!read) {
            describeUnreadable(bytes, size, problem, sizeof problem);
            report(status, VORNEL_ERROR_UNREADABLE, message, message_size, problem);
            return nullptr;
        }
        if (!songMeetsLimits(*read, problem, sizeof problem)) {
            report(status, VORNEL_ERROR_LIMITS, message, message_size, problem);
            return nullptr;
        }
        auto song = std::make_unique<vornel_song>();
        song->song = std::move(read);
        // As fast as the players and `vornel render`: the same blocks, on
        // two threads where the machine has two cores.
        song->cursor.setRenderThreads(Sequencer::machineRenderThreads());
        song->cursor.setWindow(windowSamples);
        song->cursor.start(*song->song);
        problem[0] = '\0';
        if (reader.position < size) {
            writeTrailingBytesWarning(size - reader.position, problem, sizeof problem);
        }
        report(status, VORNEL_OK, message, message_size, problem);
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

uint32_t vornel_length_rows(const vornel_song* song)
{
    return song == nullptr ? 0 : song->cursor.timeline().totalRows();
}

unsigned vornel_order_length(const vornel_song* song)
{
    return song == nullptr ? 0 : song->cursor.timeline().entries();
}

unsigned vornel_order_rows(const vornel_song* song, unsigned order)
{
    if (song == nullptr || order >= song->cursor.timeline().entries()) {
        return 0;
    }
    return song->cursor.timeline().rowsOf(order);
}

vornel_status vornel_get_position(const vornel_song* song, vornel_position* position)
{
    if (song == nullptr || position == nullptr) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const SongTimeline& timeline = song->cursor.timeline();
    const SongPosition at = song->position < song->cursor.totalSamples() ? timeline.positionAt(song->position)
                                                                         : SongPosition{timeline.entries(), 0};
    *position = vornel_position{at.entry, at.row, song->position};
    return VORNEL_OK;
}

ptrdiff_t vornel_render_frames(vornel_song* song, void* frames, size_t count, vornel_format format, int channels)
{
    if (!framesArgumentsValid(song, frames, format, channels)) {
        return -VORNEL_ERROR_ARGUMENT;
    }
    return render(song, frames, count, format, channels);
}

vornel_status vornel_seek(vornel_song* song, unsigned order, unsigned row)
{
    if (song == nullptr || order >= song->song->orderLength ||
        row >= song->song->patterns[song->song->order[order]]->rowCount) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    try {
        // Failed until the cursor stands at the place, every part of its
        // state restored.
        song->failed = true;
        SongCursor& cursor = song->cursor;
        cursor.seek(cursor.timeline().rowOf(SongPosition{order, row}));
        song->position = static_cast<std::uint32_t>(cursor.renderedTo());
        song->failed = false;
    } catch (const std::bad_alloc&) {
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

}  // extern "C"
