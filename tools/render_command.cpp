#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "player/wav_header.h"
#include "sequencer/sample_wrap.h"
#include "sequencer/sequencer.h"
#include "sequencer/song_cursor.h"
#include "song/song_loader.h"
#include "synth/sample_rate.h"
#include "tools/commands.h"
#include "tools/duration_text.h"
#include "tools/level_text.h"
#include "tools/loudness.h"
#include "tools/output_file.h"
#include "tools/output_guard.h"
#include "tools/range_options.h"
#include "tools/renderable_song.h"
#include "tools/stems.h"

namespace {

int makeFolder(const std::string& folder)
{
#ifdef _WIN32
    return mkdir(folder.c_str());
#else
    return mkdir(folder.c_str(), 0777);
#endif
}

struct RenderArguments {
    std::string song;
    std::string out;
    bool raw = false;
    bool quiet = false;
    RangeOptions range;
    std::string stems;
    bool force = false;
    bool stereo = false;
};

// A bar on standard error that is redrawn whenever the percentage grows.
class ProgressBar {
public:
    explicit ProgressBar(bool shown) : shown_(shown) {}

    void show(std::int32_t percent)
    {
        if (!shown_ || percent <= lastPercent_) {
            return;
        }
        lastPercent_ = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\rrendering [%s%s] %3d %%", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), '.').c_str(), static_cast<int>(percent));
        std::fflush(stderr);
    }

    void clear()
    {
        if (shown_ && lastPercent_ >= 0) {
            std::fprintf(stderr, "\r%60s\r", "");
            std::fflush(stderr);
        }
    }

private:
    bool shown_;
    std::int32_t lastPercent_ = -1;
};

struct Summary {
    std::uint32_t samples = 0;  // per side
    int peak = 0;  // largest magnitude of a 16-bit sample, 0 to 32768
    double loudness = 0;  // integrated, in LUFS (stereo: of the left side)
    double rightLoudness = 0;  // stereo: of the right side
    std::uint64_t wrapped = 0;  // mix values beyond the 16-bit range (stereo: on either side)
    bool stereo = false;
};

// The samples a render holds at once, in the song cursor's window (and two
// rows at least): runs of rows fit in it.
constexpr std::uint32_t renderWindow = 1u << 19;

std::uint64_t wrappedIn(const float* mix, std::size_t count, std::uint8_t masterVolume)
{
    std::uint64_t wrapped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        wrapped += mixSampleWraps(mix[i], masterVolume) ? 1 : 0;
    }
    return wrapped;
}

int peakOf(const std::int16_t* samples, std::size_t count)
{
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

// Writes 16-bit samples little-endian whatever the host.
bool writeSamples(OutputFile& file, const std::int16_t* samples, std::size_t count, std::vector<std::uint8_t>& bytes)
{
    bytes.resize(2 * count);
    for (std::size_t k = 0; k < count; ++k) {
        const auto value = static_cast<std::uint16_t>(samples[k]);
        bytes[2 * k] = static_cast<std::uint8_t>(value);
        bytes[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return file.write(bytes.data(), bytes.size());
}

// The samples of a render as they come, written to the file and summed up
// into the summary.
class RenderedSamples {
public:
    RenderedSamples(OutputFile& file, bool stereo)
        : file_(file), left_(static_cast<double>(sampleRate)), right_(static_cast<double>(sampleRate))
    {
        summary.stereo = stereo;
    }

    // Takes samples [first, last) of the song from the cursor's window;
    // false when the file cannot take them.
    bool take(const SongCursor& cursor, std::uint32_t first, std::uint32_t last)
    {
        const Sequencer& sequencer = cursor.sequencer();
        const std::size_t count = last - first;
        const std::uint8_t masterVolume = sequencer.song->masterVolume;
        summary.samples += static_cast<std::uint32_t>(count);
        if (!summary.stereo) {
            const std::int16_t* samples = cursor.samplesAt(first);
            summary.peak = std::max(summary.peak, peakOf(samples, count));
            left_.add(samples, count);
            summary.wrapped += wrappedIn(sequencer.at(sequencer.mixBuffer, first), count, masterVolume);
            return writeSamples(file_, samples, count, bytes_);
        }
        const std::int16_t* left = sequencer.at(sequencer.pcmLeft, first);
        const std::int16_t* right = sequencer.at(sequencer.pcmRight, first);
        frames_.resize(2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            frames_[2 * i] = left[i];
            frames_[2 * i + 1] = right[i];
        }
        summary.peak = std::max(summary.peak, peakOf(frames_.data(), frames_.size()));
        left_.add(left, count);
        right_.add(right, count);
        summary.wrapped += wrappedIn(sequencer.at(sequencer.mixLeft, first), count, masterVolume) +
                           wrappedIn(sequencer.at(sequencer.mixRight, first), count, masterVolume);
        return writeSamples(file_, frames_.data(), frames_.size(), bytes_);
    }

    // The summary once every sample is taken.
    const Summary& finish()
    {
        summary.loudness = left_.integrated();
        summary.rightLoudness = summary.stereo ? right_.integrated() : 0.0;
        return summary;
    }

    Summary summary;

private:
    OutputFile& file_;
    LoudnessMeter left_;
    LoudnessMeter right_;
    std::vector<std::int16_t> frames_;
    std::vector<std::uint8_t> bytes_;
};

// Renders the song with the players' row step, from its start (without
// sound up to range.from, so that everything there is as in the whole
// song), through a window of a few rows: the samples from range.from to
// range.to go to `out` (stereo: left and right interleaved) as they are
// rendered. False when the file cannot take them.
bool render(const Song& song, const SongRange& range, RenderedSamples& out, bool showProgress, bool stereo)
{
    // One pass from the start: no resume point would ever be used.
    SongCursor cursor(0);
    // The channels share out between two threads where the machine has the
    // cores for it; the samples are the same.
    cursor.setRenderThreads(Sequencer::machineRenderThreads());
    cursor.setChannels(range.mix, false);
    cursor.setStereo(stereo);
    cursor.setWindow(renderWindow);
    cursor.start(song);
    ProgressBar bar(showProgress);
    // Runs of rows keep both threads busy; the bar moves between them.
    constexpr std::uint64_t rowsPerRun = 64;
    const std::uint64_t rowSamples = cursor.timeline().rowSamples();
    while (cursor.renderedTo() < range.to) {
        bar.show(renderedPercent(static_cast<std::uint32_t>(cursor.renderedTo()), static_cast<std::uint32_t>(range.to)));
        const std::uint64_t rowsLeft = (range.to - cursor.renderedTo() + rowSamples - 1) / rowSamples;
        const std::uint64_t before = cursor.renderedTo();
        if (!cursor.stepRun(static_cast<std::uint32_t>(std::min(rowsPerRun, rowsLeft)))) {
            break;
        }
        const std::uint64_t first = std::max(before, range.from);
        const std::uint64_t last = std::min(cursor.renderedTo(), range.to);
        if (last > first &&
            !out.take(cursor, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last))) {
            bar.clear();
            return false;
        }
        cursor.letGo(cursor.renderedTo());
    }
    bar.clear();
    return true;
}

// Renders `range` of the song into the file `out` and prints the summary
// line, headed by `label`; false (with the message printed) on failure.
bool renderInto(const std::string& out, const std::string& label, const Song& song, const SongRange& range,
                const RenderArguments& arguments)
{
    // Open first, so that an unwritable target fails before a long render.
    OutputFile file(out);
    if (!file.open()) {
        std::cerr << file.error() << '\n';
        return false;
    }
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO) != 0;
    // The header first: the length is known before a sample is rendered.
    const auto samples = static_cast<std::uint32_t>(range.to - range.from);
    if (!arguments.raw) {
        const auto header = arguments.stereo ? stereoWavHeader(samples) : wavHeader(samples);
        if (!file.write(header.data(), header.size())) {
            std::cerr << file.error() << '\n';
            return false;
        }
    }
    RenderedSamples rendered(file, arguments.stereo);
    try {
        if (!render(song, range, rendered, showProgress, arguments.stereo) || !file.commit()) {
            std::cerr << file.error() << '\n';
            return false;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << label << ": not enough memory to render the song\n";
        return false;
    }
    const Summary& summary = rendered.finish();

    // Standard output carries the sound when OUT is "-".
    std::ostream& report = out == "-" ? std::cerr : std::cout;
    report << label << ": " << durationText(summary.samples) << (summary.stereo ? " stereo" : "") << ", peak "
           << levelText(summary.peak) << ", loudness ";
    if (summary.stereo) {
        report << "left " << loudnessText(summary.loudness) << ", right " << loudnessText(summary.rightLoudness);
    } else {
        report << loudnessText(summary.loudness);
    }
    report << ", " << summary.wrapped << (summary.wrapped == 1 ? " sample" : " samples") << " wrapped around\n";
    return true;
}

// One file per channel that plays notes and is heard under --mute and
// --solo: the range with every other channel muted.
bool renderStems(const std::string& folder, const std::vector<int>& channels, const LoadedSong& input,
                 const SongRange& range, const RenderArguments& arguments)
{
    if (makeFolder(folder) != 0 && errno != EEXIST) {
        std::cerr << folder << ": " << std::strerror(errno) << '\n';
        return false;
    }
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        std::cerr << folder << ": not a folder\n";
        return false;
    }
    for (int channel : channels) {
        SongRange stem = range;
        stem.mix = ChannelMix{};
        stem.mix.setSoloed(channel, true);
        const std::string path = stemPath(folder, channel, arguments.raw);
        if (!renderInto(path, path, *input.song, stem, arguments)) {
            return false;
        }
    }
    return true;
}

int renderCommand(const RenderArguments& arguments)
{
    if (arguments.out.empty() && arguments.stems.empty()) {
        throw CLI::RequiredError("OUT (or --stems DIR)");
    }
    LoadedSong input;
    std::string error;
    if (!loadRenderableSongFile(arguments.song, input, error, false, renderWindow)) {
        std::cerr << error << '\n';
        return 1;
    }
    SongRange range;
    if (!resolveRange(arguments.range, *input.song, range, error)) {
        std::cerr << input.name << ": " << error << '\n';
        return 1;
    }
    if (arguments.stereo && (range.to - range.from) > (std::uint64_t{0xFFFFFFFFu} - 36u) / 4u) {
        std::cerr << input.name << ": too long for a stereo WAV file (4 GB at most)\n";
        return 1;
    }
    std::vector<int> stems;
    if (!arguments.stems.empty()) {
        stems = stemChannels(*input.song, range.mix);
        if (stems.empty()) {
            std::cerr << input.name << ": no channel that plays notes is heard; no stems written\n";
            return 1;
        }
    }
    // Every file is checked before the first is written.
    std::vector<std::string> outputs;
    if (!arguments.out.empty()) {
        outputs.push_back(arguments.out);
    }
    for (int channel : stems) {
        outputs.push_back(stemPath(arguments.stems, channel, arguments.raw));
    }
    const Written written = arguments.raw ? Written::rawSamples : Written::wavFile;
    for (const std::string& out : outputs) {
        if (!mayWriteOutput(out, arguments.song, written, arguments.force, error)) {
            std::cerr << error << '\n';
            return 1;
        }
    }
    if (!arguments.out.empty() && !renderInto(arguments.out, input.name, *input.song, range, arguments)) {
        return 1;
    }
    if (!stems.empty() && !renderStems(arguments.stems, stems, input, range, arguments)) {
        return 1;
    }
    return 0;
}

}  // namespace

void addRenderCommand(CLI::App& app, int& status)
{
    static RenderArguments arguments;
    auto* command = app.add_subcommand("render", "Render a song into a WAV file");
    command->add_option("SONG", arguments.song, "Song block or song text to render; - for standard input")
        ->required();
    command->add_option("OUT", arguments.out, "WAV file to write; - for standard output (needed unless --stems)");
    command->add_flag("--raw", arguments.raw, "Write the 16-bit samples alone, without the WAV header");
    command->add_flag("-q,--quiet", arguments.quiet, "Show no progress bar");
    command->add_flag("--stereo", arguments.stereo,
                      "Write two channels, each channel of the song placed by its pan (P) effect; the stems too");
    addRangeOptions(*command, arguments.range, true);
    command->add_option("--stems", arguments.stems,
                        "Also write one file per channel that plays notes, DIR/channel-1.wav and so on, "
                        "each with every other channel muted")
        ->type_name("DIR");
    addForceFlag(*command, arguments.force);
    command->footer("Writes 16-bit mono PCM at 44100 samples per second, exactly the samples the players "
                    "play, whole or not at all. --stereo writes 16-bit stereo (--raw: left and right "
                    "interleaved), each side the mono mix with the channels weighted by their pan; a song "
                    "without pan gives two sides equal to the mono output. Ends with one line: duration, peak level, integrated "
                    "loudness (LUFS, as broadcasters measure it), and how many samples wrapped around (a mix beyond the 16-bit range, heard as distortion).\n"
                    "--start and --end take an order entry and a row, counted from 0: the song is rendered "
                    "from its start, so that everything sounding at --start is exactly as in the whole "
                    "song, and written from --start up to where --end begins. --mute and --solo take "
                    "channel numbers 1 to 8: the other channels sound exactly as in the full mix; solo "
                    "wins over mute. --stems honours all four: a stem for each channel heard.\n"
                    "No file is written over the song being read nor over a file that holds text (a song "
                    "text, perhaps) unless --force is given.");
    command->callback([&status] { status = renderCommand(arguments); });
}
