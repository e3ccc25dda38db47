#include "player/player.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "player/memory_budget.h"
#include "player/wav_header.h"
#include "sequencer/sequencer.h"
#include "sequencer/zeroed_vector.h"
#include "song/song_limits.h"
#include "song/song_loader.h"

namespace {

constexpr std::uint32_t pollMilliseconds = 50;
constexpr std::int64_t sampleRate = 44100;
// Rows rendered at once while the sound plays: a run of rows keeps both
// threads busy (Escape is still looked at after every row).
constexpr std::uint32_t rowsPerRun = 32;

// The WAV image: header and samples in one block. It is held as 16-bit
// values so that the data area is properly typed for the row step; the
// header fills the first 22 of them. Allocated as zeros from the system:
// were the playback ever to overtake the rendering, it would play silence,
// not stale memory; and no page is touched before a row is copied into it.
// The count of samples rendered into it is published for a sound that
// reads the image on another thread.
class WavImage {
public:
    explicit WavImage(std::uint32_t sampleCount)
        : values_(headerValues + std::size_t{sampleCount}), size_(wavHeaderSize + 2 * std::size_t{sampleCount})
    {
        const auto header = wavHeader(sampleCount);
        std::memcpy(values_.data(), header.data(), header.size());
    }

    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(values_.data()); }
    std::size_t size() const { return size_; }
    std::int16_t* data() { return values_.data() + headerValues; }

    // The first `count` samples are in the image (release: they are
    // written before the count can be seen).
    void publishRendered(std::uint32_t count) { rendered_.store(count, std::memory_order_release); }
    const std::atomic<std::uint32_t>& rendered() const { return rendered_; }

private:
    static constexpr std::size_t headerValues = wavHeaderSize / sizeof(std::int16_t);
    ZeroedVector<std::int16_t> values_;
    std::size_t size_;
    std::atomic<std::uint32_t> rendered_{0};
};

// Row steps into the image, each row published as soon as it is there;
// `goOn` as for stepRows.
bool stepRowsInto(Sequencer& sequencer, WavImage& image, const RenderOutput& output, std::uint32_t rows,
                  const std::function<bool()>& goOn = nullptr)
{
    const auto publish = [&] {
        image.publishRendered(sequencer.copyPosition);
        return goOn == nullptr || goOn();
    };
    const bool more = stepRows(sequencer, image.data(), output, rows, publish);
    image.publishRendered(sequencer.copyPosition);
    return more;
}

// Milliseconds since start, as the unsigned 32-bit difference, so that the
// wait survives the clock's wrap.
std::int64_t elapsedSince(Platform& platform, std::uint32_t startTime)
{
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(platform.milliseconds() - startTime));
}

bool songHasPlayed(WaitEnd waitEnd, std::int64_t elapsed, std::uint32_t sampleCount)
{
    const std::int64_t n = sampleCount;
    if (waitEnd == WaitEnd::songLengthPassed) {
        return elapsed * sampleRate / 1000 > n;
    }
    return elapsed * sampleRate > n * 1000 + sampleRate;
}

// Prints "Playing: N %" when the elapsed share has grown by a whole percent.
void reportPlaying(std::ostream& console, std::int64_t elapsed, std::uint32_t sampleCount,
                   std::int32_t& lastPlayingPercent)
{
    const std::int64_t n = sampleCount;
    const auto p = static_cast<std::int32_t>(elapsed * sampleRate / n / 10);
    if (p > lastPlayingPercent) {
        lastPlayingPercent = p;
        console << "Playing: " << p << " %" << std::endl;
    }
}

// Renders the rows left after the lead while the sound plays; false when
// Escape ended it.
bool renderAhead(Sequencer& sequencer, WavImage& image, const RenderOutput& output, Platform& platform)
{
    bool escaped = false;
    const auto noEscape = [&] {
        escaped = platform.escapePressed();
        return !escaped;
    };
    while (stepRowsInto(sequencer, image, output, rowsPerRun, noEscape)) {
    }
    return !escaped;
}

void waitForEnd(Platform& platform, std::uint32_t startTime, std::uint32_t sampleCount,
                const PlayerSettings& settings)
{
    std::int32_t lastPlayingPercent = -1;
    for (;;) {
        if (songHasPlayed(settings.waitEnd, elapsedSince(platform, startTime), sampleCount)) {
            return;
        }
        platform.pause(pollMilliseconds);
        if (settings.console != nullptr) {
            reportPlaying(*settings.console, elapsedSince(platform, startTime), sampleCount, lastPlayingPercent);
        }
        if (platform.escapePressed()) {
            return;
        }
    }
}

}  // namespace

PlayerSettings verbosePlayerSettings()
{
    PlayerSettings settings;
    settings.leadRows = 200;
    settings.waitEnd = WaitEnd::songLengthPassed;
    settings.console = &std::cout;
    settings.errors = &std::cerr;
    return settings;
}

PlayerSettings quietPlayerSettings()
{
    PlayerSettings settings;
    settings.leadRows = 10;
    settings.waitEnd = WaitEnd::oneMillisecondLater;
    return settings;
}

int playSongBlock(const std::uint8_t* block, std::uint32_t length, Platform& platform,
                  const PlayerSettings& settings)
{
    std::string problem;
    std::unique_ptr<Song> song = readPlayableBlock(block, length, problem);
    if (!song) {
        if (settings.errors != nullptr) {
            *settings.errors << "song refused: " << problem << std::endl;
        }
        return 1;
    }

    const std::string shortage = memoryShortage(renderMemoryNeed(*song), platform.memoryAvailable());
    if (!shortage.empty()) {
        if (settings.errors != nullptr) {
            *settings.errors << "song refused: " << shortage << std::endl;
        }
        return 1;
    }

    // The whole-song buffers and the image are all that is allocated in
    // bulk, and all before the sound starts reading the image.
    Sequencer sequencer;
    sequencer.renderProgress = settings.console;
    // The rendering shares the channels out between two threads where the
    // machine has two cores, so the lead is rendered sooner; the samples are
    // the same.
    sequencer.setRenderThreads(Sequencer::machineRenderThreads());
    RenderOutput output;
    std::unique_ptr<WavImage> image;
    try {
        output = sequencer.start(*song);
        image = std::make_unique<WavImage>(output.sampleCount);
    } catch (const std::bad_alloc&) {
        if (settings.errors != nullptr) {
            *settings.errors << "not enough memory to play the song" << std::endl;
        }
        return 1;
    }
    const std::uint32_t n = output.sampleCount;

    const bool moreRows = stepRowsInto(sequencer, *image, output, settings.leadRows);

    const bool playing = platform.startPlayback(image->bytes(), image->size(), image->rendered());
    if (!playing && settings.reportSilentPlayback && settings.errors != nullptr) {
        *settings.errors << "no sound device could be opened; going on without sound" << std::endl;
    }
    const std::uint32_t startTime = platform.milliseconds();

    const bool escaped = moreRows && !renderAhead(sequencer, *image, output, platform);
    if (!escaped) {
        waitForEnd(platform, startTime, n, settings);
    }

    if (settings.console != nullptr) {
        *settings.console << "Playback ended." << std::endl;
    }
    // The sound reads the image until it is stopped.
    platform.stopPlayback();
    image.reset();
    song.reset();
    return 0;
}
