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

std::uint64_t wrappedIn(const float* mix, std::size_t count, std::uint8_t masterVolume)
{
    std::uint64_t wrapped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        wrapped += mixSampleWraps(mix[i], masterVolume) ? 1 : 0;
    }
    return wrapped;
}

// The summary of the stereo samples [first, last) of a rendered song, which
// go into `image` interleaved.
Summary stereoSummary(const Sequencer& sequencer, std::ptrdiff_t first, std::ptrdiff_t last,
                      std::vector<std::int16_t>& image)
{
    const auto count = static_cast<std::size_t>(last - first);
    const std::int16_t* left = sequencer.pcmLeft.data() + first;
    const std::int16_t* right = sequencer.pcmRight.data() + first;
    image.resize(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        image[2 * i] = left[i];
        image[2 * i + 1] = right[i];
    }
    Summary summary;
    summary.stereo = true;
    summary.samples = static_cast<std::uint32_t>(count);
    for (std::int16_t s : image) {
        summary.peak = std::max(summary.peak, std::abs(static_cast<int>(s)));
    }
    summary.loudness = integratedLoudness(left, count, static_cast<double>(sampleRate));
    summary.rightLoudness = integratedLoudness(right, count, static_cast<double>(sampleRate));
    const std::uint8_t masterVolume = sequencer.song->masterVolume;
    summary.wrapped = wrappedIn(sequencer.mixLeft.data() + first, count, masterVolume) +
                      wrappedIn(sequencer.mixRight.data() + first, count, masterVolume);
    return summary;
}

// Renders the song with the players' row step, from its start (without
// sound up to range.from, so that everything there is as in the whole
// song), and keeps the samples from range.from to range.to in `image`
// (stereo: left and right interleaved).
Summary render(const Song& song, const SongRange& range, std::vector<std::int16_t>& image, bool showProgress,
               bool stereo)
{
    // One pass from the start: no resume point would ever be used.
    SongCursor cursor(0);
    // The channels share out between two threads where the machine has the
    // cores for it; the samples are the same.
    cursor.setRenderThreads(Sequencer::machineRenderThreads());
    cursor.setChannels(range.mix, false);
    cursor.setStereo(stereo);
    cursor.start(song);
    ProgressBar bar(showProgress);
    // Runs of rows keep both threads busy; the bar moves between them.
    constexpr std::uint64_t rowsPerRun = 64;
    const std::uint64_t rowSamples = cursor.timeline().rowSamples();
    while (cursor.renderedTo() < range.to) {
        bar.show(renderedPercent(static_cast<std::uint32_t>(cursor.renderedTo()), static_cast<std::uint32_t>(range.to)));
        const std::uint64_t rowsLeft = (range.to - cursor.renderedTo() + rowSamples - 1) / rowSamples;
        if (!cursor.stepRun(static_cast<std::uint32_t>(std::min(rowsPerRun, rowsLeft)))) {
            break;
        }
    }
    bar.clear();
    const auto first = static_cast<std::ptrdiff_t>(range.from);
    const auto last = static_cast<std::ptrdiff_t>(range.to);
    const Sequencer& sequencer = cursor.sequencer();
    if (stereo) {
        return stereoSummary(sequencer, first, last, image);
    }
    image.assign(cursor.samples() + first, cursor.samples() + last);

    Summary summary;
    summary.samples = static_cast<std::uint32_t>(image.size());
    for (std::int16_t s : image) {
        summary.peak = std::max(summary.peak, std::abs(static_cast<int>(s)));
    }
    summary.loudness = integratedLoudness(image.data(), image.size(), static_cast<double>(sampleRate));
    summary.wrapped = wrappedIn(sequencer.mixBuffer.data() + first, static_cast<std::size_t>(last - first),
                                song.masterVolume);
    return summary;
}

bool writeSamples(OutputFile& file, const std::vector<std::int16_t>& image)
{
    // Little-endian whatever the host, a block at a time.
    constexpr std::size_t blockSamples = 1 << 16;
    std::vector<std::uint8_t> bytes;
    for (std::size_t first = 0; first < image.size(); first += blockSamples) {
        const std::size_t count = std::min(blockSamples, image.size() - first);
        bytes.resize(2 * count);
        for (std::size_t k = 0; k < count; ++k) {
            const auto value = static_cast<std::uint16_t>(image[first + k]);
            bytes[2 * k] = static_cast<std::uint8_t>(value);
            bytes[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        if (!file.write(bytes.data(), bytes.size())) {
            return false;
        }
    }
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
    std::vector<std::int16_t> image;
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO) != 0;
    Summary summary;
    try {
        summary = render(song, range, image, showProgress, arguments.stereo);
    } catch (const std::bad_alloc&) {
        std::cerr << label << ": not enough memory to render the song\n";
        return false;
    }

    if (!arguments.raw) {
        const auto header = summary.stereo ? stereoWavHeader(summary.samples) : wavHeader(summary.samples);
        if (!file.write(header.data(), header.size())) {
            std::cerr << file.error() << '\n';
            return false;
        }
    }
    if (!writeSamples(file, image) || !file.commit()) {
        std::cerr << file.error() << '\n';
        return false;
    }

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
    if (!loadRenderableSongFile(arguments.song, input, error)) {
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
