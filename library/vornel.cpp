// The C library (include/vornel/vornel.h) over the engine: a song read and
// checked as the players read it, rendered row by row into the sequencer's
// whole-song buffer, from which the caller's pieces are copied.
#include "vornel/vornel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "sequencer/channel_mix.h"
#include "sequencer/sequencer.h"
#include "song/line_text.h"
#include "song/playable_song.h"
#include "synth/random.h"

struct vornel_song {
    std::unique_ptr<Song> song;
    Sequencer sequencer;
    RenderOutput output;
    ChannelMix mix;
    // The next sample to hand out; the sequencer has rendered up to its
    // copyPosition, never less.
    std::uint32_t position = 0;
    bool moreRows = false;
    // The song's own state of the noise generator, which is the process's
    // one: each song's noise goes on as in a render of that song alone.
    std::uint32_t noise = 1;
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
    (song->mix.*set)(channel - 1, on);
    applyMixAtOnce(song->mix, song->sequencer);
    return VORNEL_OK;
}

// Renders the next row into the sequencer's buffer with the song's noise.
void stepSongRow(vornel_song& song)
{
    setRandomState(song.noise);
    song.moreRows = stepRow(song.sequencer, song.output.samples, song.output);
    song.noise = randomState();
}

// Starts the song over from its first row, the channels as set.
void restart(vornel_song& song)
{
    song.output = song.sequencer.start(*song.song);
    applyMixAtOnce(song.mix, song.sequencer);
    song.noise = 1;
    song.position = 0;
    song.moreRows = song.output.sampleCount > 0;
}

// Moves the song to the start of row `row` of order entry `order` by
// rendering on without output: from where the sequencer is when the place
// lies ahead, else from the song's start. The one place to change once the
// engine can go back to a place by itself.
void renderForwardTo(vornel_song& song, std::uint32_t order, std::uint32_t row)
{
    const Sequencer& sequencer = song.sequencer;
    const bool ahead = song.moreRows && (sequencer.orderIndex < order ||
                                         (sequencer.orderIndex == order && sequencer.row <= row));
    if (!ahead) {
        restart(song);
    }
    while (song.moreRows && (sequencer.orderIndex != order || sequencer.row != row)) {
        stepSongRow(song);
    }
    song.position = sequencer.copyPosition;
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
        song->sequencer.setRenderThreads(Sequencer::machineRenderThreads());
        restart(*song);
        report(status, VORNEL_OK, message, message_size, "");
        return song.release();
    } catch (const std::bad_alloc&) {
        report(status, VORNEL_ERROR_MEMORY, message, message_size, "not enough memory to open the song");
        return nullptr;
    }
}

uint32_t vornel_length(const vornel_song* song)
{
    return song == nullptr ? 0 : song->output.sampleCount;
}

size_t vornel_render(vornel_song* song, int16_t* samples, size_t count)
{
    if (song == nullptr || samples == nullptr) {
        return 0;
    }
    const std::lock_guard<std::mutex> guard(engineLock);
    const std::uint32_t end = song->output.sampleCount;
    const std::size_t wanted = std::min<std::size_t>(count, end - song->position);
    const std::uint32_t until = song->position + static_cast<std::uint32_t>(wanted);
    try {
        while (!song->failed && song->moreRows && song->sequencer.copyPosition < until) {
            stepSongRow(*song);
        }
    } catch (const std::bad_alloc&) {
        song->failed = true;
    }
    const std::uint32_t ready = std::min(until, song->sequencer.copyPosition);
    const std::size_t given = ready > song->position ? ready - song->position : 0;
    std::memcpy(samples, song->output.samples + song->position, given * sizeof(int16_t));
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
        renderForwardTo(*song, order, row);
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
