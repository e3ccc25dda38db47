#include "player/player.h"

#include <algorithm>

#include "player/console.h"
#include "player/wav_image.h"
#include "sequencer/sequencer.h"
#include "song/line_text.h"
#include "synth/sample_rate.h"

namespace {

constexpr std::uint32_t pollMilliseconds = 50;
// Signed, for the arithmetic of elapsed times.
constexpr std::int64_t samplesPerSecond = sampleRate;
// Rows rendered at once while the sound plays: a run of rows keeps both
// threads busy (Escape is still looked at after every row).
constexpr std::uint32_t rowsPerRun = 32;

// Row steps into the image, each row published as soon as it is there;
// `goOn` as for stepRows.
bool stepRowsInto(Sequencer& sequencer, WavImage& image, const RenderOutput& output, std::uint32_t rows,
                  FunctionRef<bool()> goOn = nullptr)
{
    const auto publish = [&] {
        image.publishRendered(sequencer.copyPosition);
        return !goOn || goOn();
    };
    const bool more = stepRows(sequencer, image.data(), output, rows, publish);
    image.publishRendered(sequencer.copyPosition);
    return more;
}

// Milliseconds since start, as the unsigned 32-bit difference, so that the
// wait survives the clock's wrap.
std::int64_t elapsedSince(PlaybackPlatform& platform, std::uint32_t startTime)
{
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(platform.milliseconds() - startTime));
}

bool songHasPlayed(WaitEnd waitEnd, std::int64_t elapsed, std::uint32_t sampleCount)
{
    const std::int64_t n = sampleCount;
    if (waitEnd == WaitEnd::songLengthPassed) {
        return elapsed * samplesPerSecond / 1000 > n;
    }
    return elapsed * samplesPerSecond > n * 1000 + samplesPerSecond;
}

// Prints "Playing: N %" when the elapsed share has grown by a whole percent.
void reportPlaying(LineOutput& console, std::int64_t elapsed, std::uint32_t sampleCount,
                   std::int32_t& lastPlayingPercent)
{
    const std::int64_t n = sampleCount;
    const auto p = static_cast<std::int32_t>(elapsed * samplesPerSecond / n / 10);
    if (p > lastPlayingPercent) {
        lastPlayingPercent = p;
        writePercentLine(console, "Playing: ", p);
    }
}

// Renders the rows left after the lead while the sound plays; false when
// Escape ended it.
bool renderAhead(Sequencer& sequencer, WavImage& image, const RenderOutput& output, PlaybackPlatform& platform)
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

void waitForEnd(PlaybackPlatform& platform, std::uint32_t startTime, std::uint32_t sampleCount,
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
    settings.console = &standardOutput();
    settings.errors = &standardError();
    return settings;
}

PlayerSettings quietPlayerSettings()
{
    PlayerSettings settings;
    settings.leadRows = 10;
    settings.waitEnd = WaitEnd::oneMillisecondLater;
    return settings;
}

void reportRefusal(const PlayerSettings& settings, const char* reason)
{
    if (settings.errors != nullptr) {
        char line[200];
        settings.errors->writeLine((LineText(line, sizeof line) << "song refused: " << reason).text());
    }
}

std::uint32_t rowsToRenderFirst(std::uint32_t rows, std::uint32_t rendered, std::uint32_t renderMilliseconds,
                                std::uint32_t rowSamples, std::uint32_t aheadRows)
{
    // Milliseconds a row takes to render (a clock that has not moved counts
    // as one millisecond) and to play.
    const double renderTime = static_cast<double>(std::max<std::uint32_t>(renderMilliseconds, 1)) / rendered;
    const double playTime = rowSamples / (samplesPerSecond / 1000.0);
    if (renderTime <= playTime) {
        return rendered;
    }
    // Row j of the rest is ready (j - k) render times after the sound
    // starts, which reaches it after j play times, and reads it aheadRows
    // earlier: the last row decides. An eighth more of the song allows for
    // a pace that varies.
    const double needed = rows * (1.0 - playTime / renderTime) + rows / 8 + 1 + aheadRows;
    return needed < rows ? static_cast<std::uint32_t>(needed) : rows;
}

void playStartedSong(Sequencer& sequencer, const RenderOutput& output, WavImage& image,
                     PlaybackPlatform& platform, const PlayerSettings& settings)
{
    // The lead, and never less than what the sound reads ahead as it
    // starts; more rows where its pace shows that the rest would not be
    // rendered before the sound reaches it (a system's playback reads the
    // image by itself, and would play silence).
    const std::uint32_t rowSamples = sequencer.samplesPerTick * Sequencer::ticksPerRow;
    const std::uint32_t aheadRows = platform.readAheadSamples / rowSamples + 1;
    const std::uint32_t leadStart = platform.milliseconds();
    bool moreRows = true;
    for (std::uint32_t rendered = 0, wanted = std::max(settings.leadRows, aheadRows); moreRows && rendered < wanted;) {
        const std::uint32_t rows = rendered == 0 ? wanted : std::min(wanted - rendered, rowsPerRun);
        moreRows = stepRowsInto(sequencer, image, output, rows);
        rendered = sequencer.copyPosition / rowSamples;
        wanted = rowsToRenderFirst(output.sampleCount / rowSamples, rendered,
                                   static_cast<std::uint32_t>(elapsedSince(platform, leadStart)), rowSamples,
                                   aheadRows);
    }

    const bool playing = platform.startPlayback(image.bytes(), image.size(), image.rendered());
    if (!playing && settings.reportSilentPlayback && settings.errors != nullptr) {
        settings.errors->writeLine("no sound device could be opened; going on without sound");
    }
    const std::uint32_t startTime = platform.milliseconds();

    const bool escaped = moreRows && !renderAhead(sequencer, image, output, platform);
    if (!escaped) {
        waitForEnd(platform, startTime, output.sampleCount, settings);
    }

    if (settings.console != nullptr) {
        settings.console->writeLine("Playback ended.");
    }
    // The sound reads the image until it is stopped.
    platform.stopPlayback();
}
