#pragma once

// Small songs for the tests of the interactive player and the render
// options, and the renders they are held to.

#include <memory>
#include <string>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "sequencer/channel_mix.h"
#include "synth/random.h"
#include "player/test_songs.h"

// Six order entries over two patterns at tempo 1000 (660 samples a row,
// 72 rows, about 1.1 s):
// notes that sound across entry boundaries, a slide, a note-off, and noise
// on channel 2, so that a render that begins anywhere but the start shows
// whether it began from the exact state.
inline const std::string testSong =
    "instrument 1 = amplify gain=0.4 {\n"
    "  0: adsr attack=100 decay=800 sustain=0.7 release=900 {\n"
    "    0: osc saw freq=440 h1=1 h2=0.3 { 1: pitch }\n"
    "  }\n"
    "}\n"
    "instrument 2 = amplify gain=0.2 {\n"
    "  0: interp duration=2000 p0=1 p1=0.2 { 0: noise amplitude=1 }\n"
    "}\n"
    "pattern 0 rows=16\n"
    "00 | A-4 01 ... ... | C-3 02 | E-4 01\n"
    "08 | C-5 01 S30 ... | ... .. | G-4 01\n"
    "pattern 1 rows=8\n"
    "00 | ... .. | C-3 02 | ===\n"
    "04 | E-4 01 V30\n"
    "tempo 1000\n"
    "volume 200\n"
    "order 0 1 0 1 0 1\n";

// The test song with its channels placed apart: channel 1's saw to the
// left, the noise in the middle, channel 3's notes to the right (its note
// in pattern 1 takes the pan along).
inline const std::string pannedSong = [] {
    std::string text = testSong;
    const std::string row = "00 | A-4 01 ... ... | C-3 02 | E-4 01\n";
    text.replace(text.find(row), row.size(), "00 | A-4 01 P20 ... | C-3 02 | E-4 01 PE0\n");
    return text;
}();

inline constexpr std::uint64_t rowSamples = 660;

inline std::unique_ptr<Song> songFromText(const std::string& text)
{
    const std::vector<std::uint8_t> block = blockFromText(text);
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    return readSong(reader);
}

// Which samples of a render: the mono output or a stereo side.
enum class Side { mono, left, right };

// The samples from `from` to `to` (0: the end) of the whole song rendered
// with the channels set as `mix` says: the mono output, or a side of the
// song rendered in stereo.
inline std::vector<std::int16_t> renderPart(const Song& song, const ChannelMix& mix, std::uint64_t from,
                                            std::uint64_t to = 0, Side side = Side::mono)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.stereo = side != Side::mono;
    const RenderOutput output = sequencer.start(song);
    for (int channel = 0; channel < channelCount; ++channel) {
        sequencer.setMuted(channel, !mix.audible(channel));
    }
    while (stepRow(sequencer, output.samples, output)) {
    }
    const std::int16_t* samples = side == Side::left    ? sequencer.pcmLeft.data()
                                  : side == Side::right ? sequencer.pcmRight.data()
                                                        : output.samples;
    const std::uint64_t end = to == 0 ? output.sampleCount : to;
    return std::vector<std::int16_t>(samples + from, samples + end);
}

inline ChannelMix mixOf(std::uint8_t muted, std::uint8_t soloed = 0)
{
    ChannelMix mix;
    for (int channel = 0; channel < channelCount; ++channel) {
        mix.setMuted(channel, (muted >> channel & 1u) != 0);
        mix.setSoloed(channel, (soloed >> channel & 1u) != 0);
    }
    return mix;
}
