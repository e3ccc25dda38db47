// vornel_render_embedded: writes the samples of the embedded song to
// standard output as 16-bit little-endian PCM, rendered as the players
// render it; with --stereo, the stereo sides interleaved (left, right), as
// `vornel render --stereo --raw` writes them. A check that a build (another
// platform, another instruction set through VORNEL_KERNELS) makes the very
// samples that `vornel render --raw` makes; not a program for listeners.
// The size-first build renders mono only.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "player/embedded_song.h"
#include "sequencer/sequencer.h"
#include "sequencer/stereo_frames.h"
#include "song/song_reader.h"

namespace {

// The whole song: the mono output, or the stereo sides interleaved.
std::vector<std::int16_t> renderSong(const Song& song, bool stereo)
{
    Sequencer sequencer;
    sequencer.setRenderThreads(Sequencer::machineRenderThreads());
#if VORNEL_STEREO
    sequencer.stereo = stereo;
#endif
    const RenderOutput output = sequencer.start(song);
    std::vector<std::int16_t> image(output.sampleCount);
    bool more = output.sampleCount > 0;
    while (more) {
        more = stepRows(sequencer, image.data(), output, 64);
    }
#if VORNEL_STEREO
    if (stereo) {
        image.resize(2 * std::size_t{output.sampleCount});
        interleaveSides(sequencer.pcmLeft.data(), sequencer.pcmRight.data(), output.sampleCount, image.data());
    }
#else
    static_cast<void>(stereo);
#endif
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const bool stereo = argc == 2 && std::strcmp(argv[1], "--stereo") == 0;
    if (argc > 2 || (argc == 2 && !stereo)) {
        std::fputs("usage: vornel_render_embedded [--stereo]\n", stderr);
        return 1;
    }
    if (stereo && !VORNEL_STEREO) {
        std::fputs("vornel_render_embedded: this build renders the mono output only\n", stderr);
        return 1;
    }
    SongReader reader(embeddedSong, embeddedSongLength);
    const std::unique_ptr<Song> song = readSong(reader);
    if (!song) {
        std::fputs("vornel_render_embedded: the embedded song cannot be read\n", stderr);
        return 1;
    }
    const std::vector<std::int16_t> image = renderSong(*song, stereo);
    std::vector<unsigned char> bytes(2 * image.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const auto sample = static_cast<std::uint16_t>(image[i]);
        bytes[2 * i] = static_cast<unsigned char>(sample & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(sample >> 8);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        std::fputs("vornel_render_embedded: cannot write the samples\n", stderr);
        return 1;
    }
    return 0;
}
