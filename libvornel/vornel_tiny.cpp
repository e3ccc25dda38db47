// The C library (include/vornel/vornel.h) on the size-first engine:
// libvornel_tiny.a. The song is rendered sample by sample, as the
// size-first players render it, into the sequencer's whole-song buffers;
// there are no resume points, so a seek renders from the song's start up to
// its row. No exceptions, no C++ standard library (tiny_runtime.cpp): when
// memory runs out, the allocation goes back to the call that made it
// (tiny_recovery.h). The calls take turns through a lock of their own.
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>

#include "libvornel/tiny_recovery.h"
#include "sequencer/channel_mix.h"
#include "sequencer/sequencer.h"
#include "song/line_text.h"
#include "song/song_limits.h"
#include "song/song_reader.h"
#include "synth/random.h"
#include "vornel/vornel.h"

struct vornel_song {
    std::unique_ptr<Song> song;
    Sequencer sequencer;
    RenderOutput output;
    ChannelMix mix;
    // The noise generator's state of this song between calls.
    std::uint32_t noise = 0;
    // The next sample to hand out; the sequencer has rendered (and copied)
    // up to its copyPosition, never less.
    std::uint32_t position = 0;
    // False at the song's end.
    bool more = false;
    // Set when memory ran out: nothing is handed out until a seek succeeds.
    bool failed = false;
};

namespace {

// One call at a time, without the thread library.
class EngineLock {
public:
    EngineLock()
    {
        while (__atomic_test_and_set(&taken, __ATOMIC_ACQUIRE)) {
        }
    }
    ~EngineLock() { __atomic_clear(&taken, __ATOMIC_RELEASE); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    static bool taken;
};

bool EngineLock::taken = false;

// Runs `work`; false when memory ran out part-way through it.
template <class Work>
bool whenMemorySuffices(Work& work)
{
    std::jmp_buf recovery;
    if (setjmp(recovery) != 0) {
        allocationRecovery = nullptr;
        return false;
    }
    allocationRecovery = &recovery;
    work();
    allocationRecovery = nullptr;
    return true;
}

void report(vornel_status* status, vornel_status value, char* message, std::size_t size, const char* text)
{
    if (status != nullptr) {
        *status = value;
    }
    if (message != nullptr && size > 0) {
        LineText(message, size) << text;
    }
}

bool startsWith(const std::uint8_t* bytes, std::size_t size, const char* start)
{
    const std::size_t length = std::strlen(start);
    return size >= length && std::memcmp(bytes, start, length) == 0;
}

// Why bytes that do not read as a song block are none.
const char* unreadable(const std::uint8_t* bytes, std::size_t size)
{
    if (startsWith(bytes, size, "RIFF") && size >= 12 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
        return "a WAV file, not a song block";
    }
    bool text = size > 0;
    for (std::size_t i = 0; i < size && text; ++i) {
        text = bytes[i] >= 0x20 ? bytes[i] != 0x7f : bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r';
    }
    return text ? "a song text, not a song block (vornel compile turns it into one)"
                : "the song block is cut short or holds an unknown node";
}

std::uint32_t rowSamples(const vornel_song& song)
{
    return static_cast<std::uint32_t>(ticksPerRow) * song.sequencer.samplesPerTick;
}

// Starts the song again from its first row, the channels as set.
void restart(vornel_song& song)
{
    song.more = false;
    restartRandom();
    song.output = song.sequencer.start(*song.song);
    applyMixAtOnce(song.mix, song.sequencer);
    song.noise = randomState();
    song.position = 0;
    song.more = song.output.sampleCount > 0;
}

// Renders whole rows until sample `until` is rendered or the song ends.
void renderUntil(vornel_song& song, std::uint32_t until)
{
    setRandomState(song.noise);
    while (song.more && song.sequencer.copyPosition < until) {
        song.more = false;  // until the row is done
        song.more = stepRow(song.sequencer, song.output.samples, song.output);
    }
    song.noise = randomState();
}

ptrdiff_t render(vornel_song* song, void* out, std::size_t count, vornel_format format)
{
    const EngineLock lock;
    if (song->failed) {
        return -VORNEL_ERROR_MEMORY;
    }
    const std::uint32_t left = song->output.sampleCount - song->position;
    const std::uint32_t wanted = count < left ? static_cast<std::uint32_t>(count) : left;
    const std::uint32_t until = song->position + wanted;
    auto work = [song, until] { renderUntil(*song, until); };
    if (!whenMemorySuffices(work)) {
        song->failed = true;
        song->more = false;
    }
    // Only rows rendered whole have been copied: a row cut short is never
    // handed out.
    const std::uint32_t ready = song->sequencer.copyPosition < until ? song->sequencer.copyPosition : until;
    const std::uint32_t given = ready > song->position ? ready - song->position : 0;
    if (format == VORNEL_FORMAT_INT16) {
        std::memcpy(out, song->output.samples + song->position, given * sizeof(std::int16_t));
    } else {
        const float* mix = song->sequencer.mixBuffer.data() + song->position;
        const double volume = song->song->masterVolume;
        float* samples = static_cast<float*>(out);
        for (std::uint32_t i = 0; i < given; ++i) {
            samples[i] = static_cast<float>(static_cast<double>(mix[i]) * volume / 255.0);
        }
    }
    song->position += given;
    if (given == 0 && song->failed) {
        return -VORNEL_ERROR_MEMORY;
    }
    return static_cast<ptrdiff_t>(given);
}

vornel_status setChannel(vornel_song* song, int channel, bool on, void (ChannelMix::*set)(int, bool))
{
    if (song == nullptr || channel < 1 || channel > channelCount) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const EngineLock lock;
    (song->mix.*set)(channel - 1, on);
    applyMixAtOnce(song->mix, song->sequencer);
    return VORNEL_OK;
}

}  // namespace

extern "C" {

uint32_t vornel_version(void)
{
    return VORNEL_VERSION_NUMBER;
}

const char* vornel_version_string(void)
{
    return VORNEL_VERSION_STRING;
}

vornel_song* vornel_open(const void* block, size_t size, vornel_status* status, char* message, size_t message_size)
{
    if (block == nullptr || size > UINT32_MAX) {
        report(status, VORNEL_ERROR_ARGUMENT, message, message_size,
               block == nullptr ? "no song block given" : "the song block is larger than any song");
        return nullptr;
    }
    const EngineLock lock;
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    char problem[VORNEL_MESSAGE_SIZE] = "";
    vornel_status result = VORNEL_OK;
    vornel_song* opened = nullptr;
    std::uint32_t read = 0;
    auto work = [&] {
        SongReader reader(bytes, static_cast<std::uint32_t>(size));
        std::unique_ptr<Song> song = readSong(reader);
        read = reader.position;
        if (!song) {
            LineText(problem, sizeof problem) << unreadable(bytes, size);
            result = VORNEL_ERROR_UNREADABLE;
            return;
        }
        if (!songMeetsLimits(*song, problem, sizeof problem)) {
            result = VORNEL_ERROR_LIMITS;
            return;
        }
        opened = new vornel_song;
        opened->song = std::move(song);
        restart(*opened);
    };
    if (!whenMemorySuffices(work)) {
        delete opened;  // what the song had taken before memory ran out
        report(status, VORNEL_ERROR_MEMORY, message, message_size, "not enough memory to open the song");
        return nullptr;
    }
    if (opened != nullptr && read < size) {
        const std::uint64_t extra = size - read;
        LineText(problem, sizeof problem) << "warning: " << extra
                                          << (extra == 1 ? " byte follows the song block's last byte and is"
                                                         : " bytes follow the song block's last byte and are")
                                          << " not part of the song";
    }
    report(status, result, message, message_size, problem);
    return opened;
}

uint32_t vornel_length(const vornel_song* song)
{
    return song == nullptr ? 0 : song->output.sampleCount;
}

uint32_t vornel_length_rows(const vornel_song* song)
{
    return song == nullptr ? 0 : song->output.sampleCount / rowSamples(*song);
}

unsigned vornel_order_length(const vornel_song* song)
{
    return song == nullptr ? 0 : song->song->orderLength;
}

unsigned vornel_order_rows(const vornel_song* song, unsigned order)
{
    if (song == nullptr || order >= song->song->orderLength) {
        return 0;
    }
    return song->song->patterns[song->song->order[order]]->rowCount;
}

vornel_status vornel_get_position(const vornel_song* song, vornel_position* position)
{
    if (song == nullptr || position == nullptr) {
        return VORNEL_ERROR_ARGUMENT;
    }
    std::uint32_t row = song->position / rowSamples(*song);
    unsigned order = 0;
    while (order < song->song->orderLength && row >= vornel_order_rows(song, order)) {
        row -= vornel_order_rows(song, order);
        ++order;
    }
    *position = vornel_position{order, order < song->song->orderLength ? row : 0, song->position};
    return VORNEL_OK;
}

ptrdiff_t vornel_render_frames(vornel_song* song, void* frames, size_t count, vornel_format format, int channels)
{
    if (song == nullptr || frames == nullptr || (format != VORNEL_FORMAT_INT16 && format != VORNEL_FORMAT_FLOAT)) {
        return -VORNEL_ERROR_ARGUMENT;
    }
    if (channels == 2) {
        return -VORNEL_ERROR_UNSUPPORTED;
    }
    if (channels != 1) {
        return -VORNEL_ERROR_ARGUMENT;
    }
    return render(song, frames, count, format);
}

// The size-first engine renders the design's mono output only.
ptrdiff_t vornel_render_stereo(vornel_song* song, int16_t* frames, size_t count)
{
    return vornel_render_frames(song, frames, count, VORNEL_FORMAT_INT16, 2);
}

ptrdiff_t vornel_render(vornel_song* song, int16_t* samples, size_t count)
{
    return vornel_render_frames(song, samples, count, VORNEL_FORMAT_INT16, 1);
}

ptrdiff_t vornel_render_float(vornel_song* song, float* samples, size_t count)
{
    return vornel_render_frames(song, samples, count, VORNEL_FORMAT_FLOAT, 1);
}

vornel_status vornel_seek(vornel_song* song, unsigned order, unsigned row)
{
    if (song == nullptr || order >= song->song->orderLength || row >= vornel_order_rows(song, order)) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const EngineLock lock;
    std::uint32_t target = row;
    for (unsigned entry = 0; entry < order; ++entry) {
        target += vornel_order_rows(song, entry);
    }
    const std::uint32_t sample = target * rowSamples(*song);
    auto work = [song, sample] {
        // From the start, unless the song stands at or before the row and
        // can go on from there.
        if (song->failed || !song->more || song->sequencer.copyPosition > sample) {
            song->failed = true;  // until the song stands there
            restart(*song);
        }
        renderUntil(*song, sample);
        song->position = sample;
        song->failed = false;
    };
    if (!whenMemorySuffices(work)) {
        song->failed = true;
        song->more = false;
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
    const EngineLock lock;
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
    case VORNEL_ERROR_UNSUPPORTED:
        return "a form of output this version does not render";
    }
    return "unknown status";
}

}  // extern "C"
