#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "player/memory_budget.h"
#include "player/wav_header.h"
#include "sequencer/sequencer.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "synth/random.h"
#include "tools/commands.h"
#include "tools/output_file.h"

namespace {

constexpr std::uint32_t sampleRate = 44100;

struct RenderArguments {
    std::string song;
    std::string out;
    bool raw = false;
    bool quiet = false;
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
    std::uint32_t samples = 0;
    int peak = 0;  // largest magnitude of a 16-bit sample, 0 to 32768
    std::uint64_t wrapped = 0;  // mix values beyond the 16-bit range
};

// Renders the whole song with the players' row step into `image`.
Summary render(const Song& song, std::vector<std::int16_t>& image, bool showProgress)
{
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(song);
    image.assign(output.sampleCount, 0);
    ProgressBar bar(showProgress);
    bool more = output.sampleCount > 0;
    while (more) {
        bar.show(renderedPercent(sequencer.copyPosition, output.sampleCount));
        more = stepRow(sequencer, image.data(), output);
    }
    bar.clear();

    Summary summary;
    summary.samples = output.sampleCount;
    for (std::int16_t s : image) {
        summary.peak = std::max(summary.peak, std::abs(static_cast<int>(s)));
    }
    for (float mix : sequencer.mixBuffer) {
        const double scaled = scaleMixSample(mix, song.masterVolume);
        // Truncation keeps everything above -32769 and below 32768 in range.
        if (scaled >= 32768.0 || scaled <= -32769.0) {
            summary.wrapped += 1;
        }
    }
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

std::string duration(std::uint32_t samples)
{
    const std::uint64_t hundredths = (static_cast<std::uint64_t>(samples) * 100 + sampleRate / 2) / sampleRate;
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                  static_cast<unsigned long long>(hundredths / 100 % 60),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}

std::string peakText(int peak)
{
    if (peak == 0) {
        return "-inf dBFS";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(peak / 32768.0));
    return text;
}

int renderCommand(const RenderArguments& arguments)
{
    LoadedSong input;
    std::string error;
    if (!loadPlayableSongFile(arguments.song, input, error)) {
        std::cerr << error << '\n';
        return 1;
    }

    const std::string shortage =
        memoryShortage(renderMemoryNeed(songSampleCount(*input.song)), systemMemoryAvailable());
    if (!shortage.empty()) {
        std::cerr << input.name << ": " << shortage << '\n';
        return 1;
    }

    // Open first, so that an unwritable target fails before a long render.
    OutputFile file(arguments.out);
    if (!file.open()) {
        std::cerr << file.error() << '\n';
        return 1;
    }
    std::vector<std::int16_t> image;
    const bool showProgress = !arguments.quiet && isatty(STDERR_FILENO) != 0;
    Summary summary;
    try {
        summary = render(*input.song, image, showProgress);
    } catch (const std::bad_alloc&) {
        std::cerr << input.name << ": not enough memory to render the song\n";
        return 1;
    }

    if (!arguments.raw) {
        const auto header = wavHeader(summary.samples);
        if (!file.write(header.data(), header.size())) {
            std::cerr << file.error() << '\n';
            return 1;
        }
    }
    if (!writeSamples(file, image) || !file.commit()) {
        std::cerr << file.error() << '\n';
        return 1;
    }

    // Standard output carries the sound when OUT is "-".
    std::ostream& report = arguments.out == "-" ? std::cerr : std::cout;
    report << input.name << ": " << duration(summary.samples) << ", peak " << peakText(summary.peak) << ", "
           << summary.wrapped << (summary.wrapped == 1 ? " sample" : " samples") << " wrapped around\n";
    return 0;
}

}  // namespace

void addRenderCommand(CLI::App& app, int& status)
{
    static RenderArguments arguments;
    auto* command = app.add_subcommand("render", "Render a song into a WAV file");
    command->add_option("SONG", arguments.song, "Song block or song text to render; - for standard input")
        ->required();
    command->add_option("OUT", arguments.out, "WAV file to write; - for standard output")->required();
    command->add_flag("--raw", arguments.raw, "Write the 16-bit samples alone, without the WAV header");
    command->add_flag("-q,--quiet", arguments.quiet, "Show no progress bar");
    command->footer("Writes 16-bit mono PCM at 44100 samples per second, exactly the samples the players "
                    "play, whole or not at all. Ends with one line: duration, peak level, and how many "
                    "samples wrapped around (a mix beyond the 16-bit range, heard as distortion).");
    command->callback([&status] { status = renderCommand(arguments); });
}
