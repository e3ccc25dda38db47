// The C library (include/vornel/vornel.h) on the size-first engine:
// libvornel_tiny.a. The song is rendered sample by sample, as the
// size-first players render it, into a window of a few rows that moves on
// through the song;
// there are no resume points, so a seek renders from the song's start up to
// its row. No exceptions, no C++ standard library (tiny_runtime.cpp): when
// memory runs out, the allocation goes back to the call that made it
// (tiny_recovery.h). The calls take turns through a lock of their own.
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <memory>

#include "libvornel/library_calls.h"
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
    // The next sample to hand out; the sequencer has rendered up to its
    // copyPosition, never less, and its window holds the samples between.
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

// The samples an open song renders at once: its window holds at least
// these (and two rows), whatever the song's length.
constexpr std::uint32_t windowSamples = 1u << 14;

// Starts the song again from its first row, the channels as set.
void restart(vornel_song& song)
{
    song.more = false;
    restartRandom();
    song.sequencer.windowSamples = windowSamples;
    song.output = song.sequencer.start(*song.song);
    applyMixAtOnce(song.mix, song.sequencer);
    song.noise = randomState();
    song.position = 0;
    song.more = song.output.sampleCount > 0;
}

// Renders the next whole row, the window moved on past the samples before
// `kept` when it has no room for the row.
void renderRow(vornel_song& song, std::uint32_t kept)
{
    Sequencer& sequencer = song.sequencer;
    if (sequencer.room() < rowSamples(song)) {
        sequencer.keepFrom(kept);
    }
    setRandomState(song.noise);
    song.more = false;  // until the row is done
    song.more = stepRow(sequencer, nullptr, song.output);
    song.noise = randomState();
}

// Copies `count` samples from the song's place into `out`, after the
// `offset` samples already there.
void handOut(const vornel_song& song, void* out, std::uint32_t offset, std::uint32_t count, vornel_format format)
{
    const Sequencer& sequencer = song.sequencer;
    if (format == VORNEL_FORMAT_INT16) {
        std::memcpy(static_cast<std::int16_t*>(out) + offset, sequencer.at(sequencer.pcmBuffer, song.position),
                    count * sizeof(std::int16_t));
        return;
    }
    const float* mix = sequencer.at(sequencer.mixBuffer, song.position);
    const double volume = song.song->masterVolume;
    float* samples = static_cast<float*>(out) + offset;
    for (std::uint32_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(static_cast<double>(mix[i]) * volume / 255.0);
    }
}

// Renders rows a window at a time, each handed out before the window moves
// on.
ptrdiff_t render(vornel_song* song, void* out, std::size_t count, vornel_format format)
{
    const EngineLock lock;
    if (song->failed) {
        return -VORNEL_ERROR_MEMORY;
    }
    const std::uint32_t left = song->output.sampleCount - song->position;
    const std::uint32_t wanted = count < left ? static_cast<std::uint32_t>(count) : left;
    const std::uint32_t until = song->position + wanted;
    std::uint32_t given = 0;
    while (given < wanted) {
        if (song->sequencer.copyPosition <= song->position) {
            if (!song->more) {
                break;
            }
            auto work = [song] { renderRow(*song, song->position); };
            if (!whenMemorySuffices(work)) {
                song->failed = true;
                song->more = false;
                break;
            }
        }
        // Only rows rendered whole count: a row cut short is never handed
        // out.
        const std::uint32_t ready = song->sequencer.copyPosition < until ? song->sequencer.copyPosition : until;
        const std::uint32_t taken = ready > song->position ? ready - song->position : 0;
        handOut(*song, out, given, taken, format);
        given += taken;
        song->position += taken;
    }
    if (given == 0 && song->failed) {
        return -VORNEL_ERROR_MEMORY;
    }
    return static_cast<ptrdiff_t>(given);
}

vornel_status setChannel(vornel_song* song, int channel, bool on, void (ChannelMix::*set)(int, bool))
{
    if (song == nullptr || !channelInRange(channel)) {
        return VORNEL_ERROR_ARGUMENT;
    }
    const EngineLock lock;
    (song->mix.*set)(channel - 1, on);
    applyMixAtOnce(song->mix, song->sequencer);
    return VORNEL_OK;
}

}  // namespace

extern "C" {

vornel_song* vornel_open(const void* block, size_t size, vornel_status* status, char* message, size_t message_size)
{
    if (const char* problem = blockArgumentProblem(block, size)) {
        report(status, VORNEL_ERROR_ARGUMENT, message, message_size, problem);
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
        writeTrailingBytesWarning(size - read, problem, sizeof problem);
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
    if (!framesArgumentsValid(song, frames, format, channels)) {
        return -VORNEL_ERROR_ARGUMENT;
    }
    // The size-first engine renders the design's mono output only.
    if (channels == 2) {
        return -VORNEL_ERROR_UNSUPPORTED;
    }
    return render(song, frames, count, format);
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
        // Nothing rendered on the way is handed out.
        while (song->more && song->sequencer.copyPosition < sample) {
            renderRow(*song, song->sequencer.copyPosition);
        }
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

}  // extern "C"
