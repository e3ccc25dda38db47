// The C library: songs opened or refused, rendered in pieces, moved to a
// place, muted and soloed, each time against the engine's own whole-song
// render of the same song (what `vornel render` writes).

#include "vornel/vornel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sequencer/channel_mix.h"
#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/block_from_text.h"
#include "support/three_patterns.h"
#include "synth/random.h"

namespace {

constexpr std::uint32_t samplesPerRow = 6 * 882;  // tempo 125

std::string withTempo(std::string_view text, const char* tempo)
{
    std::string changed(text);
    changed.replace(changed.find("tempo 125"), 9, tempo);
    return changed;
}

// The engine's render of the whole song, the channels set as `mix` says
// from the start, switched to `later` (when given) from row `laterRow` on.
std::vector<std::int16_t> engineRender(const std::vector<std::uint8_t>& block, const ChannelMix& mix = {},
                                       const ChannelMix* later = nullptr, std::uint32_t laterRow = 0)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    applyMixAtOnce(mix, sequencer);
    for (std::uint32_t row = 0; stepRow(sequencer, output.samples, output); ++row) {
        if (later != nullptr && row + 1 == laterRow) {
            applyMixAtOnce(*later, sequencer);
        }
    }
    return {output.samples, output.samples + output.sampleCount};
}

struct OpenSong {
    explicit OpenSong(const std::vector<std::uint8_t>& block)
        : song(vornel_open(block.data(), block.size(), nullptr, nullptr, 0))
    {
    }
    ~OpenSong() { vornel_close(song); }
    OpenSong(const OpenSong&) = delete;
    OpenSong& operator=(const OpenSong&) = delete;

    // The next `count` samples (fewer at the end), asked for in pieces of
    // `piece`.
    std::vector<std::int16_t> render(std::size_t count, std::size_t piece = 4096)
    {
        std::vector<std::int16_t> samples(count);
        std::size_t done = 0;
        while (done < count) {
            const std::size_t got = vornel_render(song, samples.data() + done, std::min(piece, count - done));
            if (got == 0) {
                break;
            }
            done += got;
        }
        samples.resize(done);
        return samples;
    }

    vornel_song* song;
};

std::vector<std::int16_t> slice(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count)
{
    return {samples.begin() + static_cast<std::ptrdiff_t>(from),
            samples.begin() + static_cast<std::ptrdiff_t>(std::min(from + count, samples.size()))};
}

}  // namespace

TEST(VornelLibrary, OpensASongOrSaysWhyNot)
{
    const auto good = blockFromText(threePatterns);
    const auto cut = std::vector<std::uint8_t>(good.begin(), good.begin() + 40);
    const auto tempo0 = blockFromText(withTempo(threePatterns, "tempo 0  "));
    struct Case {
        const char* name;
        const void* block;
        std::size_t size;
        vornel_status status;
        const char* messagePart;
    };
    const Case cases[] = {
        {"a good song", good.data(), good.size(), VORNEL_OK, ""},
        {"a block cut short", cut.data(), cut.size(), VORNEL_ERROR_UNREADABLE, "cut short"},
        {"tempo 0", tempo0.data(), tempo0.size(), VORNEL_ERROR_LIMITS, "tempo is 0"},
        {"no block", nullptr, 10, VORNEL_ERROR_ARGUMENT, "no song block"},
    };
    for (const Case& c : cases) {
        vornel_status status = VORNEL_ERROR_MEMORY;
        char message[VORNEL_MESSAGE_SIZE] = "untouched";
        vornel_song* song = vornel_open(c.block, c.size, &status, message, sizeof message);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(song != nullptr, c.status == VORNEL_OK) << c.name;
        EXPECT_NE(std::string(message).find(c.messagePart), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(std::strchr(message, '\n'), nullptr) << c.name;
        vornel_close(song);
    }
    // A short buffer takes the message's start; no buffer and no status at
    // all are fine too.
    char shortMessage[6];
    EXPECT_EQ(vornel_open(tempo0.data(), tempo0.size(), nullptr, shortMessage, sizeof shortMessage), nullptr);
    EXPECT_STREQ(shortMessage, "tempo");
    EXPECT_EQ(vornel_open(cut.data(), cut.size(), nullptr, nullptr, 0), nullptr);
}

TEST(VornelLibrary, RendersTheEngineSamplesInPiecesOfAnySize)
{
    const auto block = blockFromText(threePatterns);
    const auto whole = engineRender(block);
    for (std::size_t piece : {std::size_t{1}, std::size_t{777}, std::size_t{samplesPerRow}, whole.size() + 5}) {
        OpenSong song(block);
        EXPECT_EQ(vornel_length(song.song), whole.size());
        EXPECT_EQ(song.render(whole.size() + 100, piece), whole) << "pieces of " << piece;
        std::int16_t more[4];
        EXPECT_EQ(vornel_render(song.song, more, 4), 0u) << "after the end";
    }
}

TEST(VornelLibrary, SongsSideBySideEachKeepTheirOwnNoise)
{
    const auto block = blockFromText(threePatterns);
    const auto whole = engineRender(block);
    OpenSong first(block);
    OpenSong second(block);
    std::vector<std::int16_t> a;
    std::vector<std::int16_t> b;
    // Turn by turn, in pieces that end inside rows.
    for (int turn = 0; turn < 20; ++turn) {
        const auto pieceA = first.render(3001);
        const auto pieceB = second.render(4999);
        a.insert(a.end(), pieceA.begin(), pieceA.end());
        b.insert(b.end(), pieceB.begin(), pieceB.end());
    }
    EXPECT_EQ(a, slice(whole, 0, a.size()));
    EXPECT_EQ(b, slice(whole, 0, b.size()));
}

TEST(VornelLibrary, SeekGoesOnAsTheWholeRenderDoes)
{
    const auto block = blockFromText(threePatterns);
    const auto whole = engineRender(block);
    OpenSong song(block);
    // Forward, backward, to the row the song is at, inside a pattern that
    // the order plays twice, and after part of a row was handed out.
    struct Place {
        unsigned order;
        unsigned row;
        std::uint32_t firstRow;  // within the whole song
    };
    const Place places[] = {{1, 2, 6}, {0, 1, 1}, {3, 0, 9}, {3, 0, 9}, {1, 0, 4}, {0, 0, 0}};
    for (const Place& place : places) {
        ASSERT_EQ(vornel_seek(song.song, place.order, place.row), VORNEL_OK);
        const std::size_t from = std::size_t{place.firstRow} * samplesPerRow;
        EXPECT_EQ(song.render(samplesPerRow + 1000), slice(whole, from, samplesPerRow + 1000))
            << "at " << place.order << ":" << place.row;
    }
    for (const Place& outside : {Place{4, 0, 0}, Place{2, 2, 0}, Place{0, 4, 0}}) {
        EXPECT_EQ(vornel_seek(song.song, outside.order, outside.row), VORNEL_ERROR_ARGUMENT);
    }
    // At the song's end and back.
    song.render(whole.size());
    ASSERT_EQ(vornel_seek(song.song, 2, 1), VORNEL_OK);
    EXPECT_EQ(song.render(whole.size()), slice(whole, 8 * samplesPerRow, whole.size()));
}

TEST(VornelLibrary, MuteAndSoloAsTheEngineMixesThem)
{
    const auto block = blockFromText(threePatterns);
    // Channels 1 to 8 here, 0 to 7 in the engine.
    ChannelMix secondMuted;
    secondMuted.setMuted(1, true);
    ChannelMix soloThird = secondMuted;
    soloThird.setSoloed(2, true);
    {
        OpenSong song(block);
        ASSERT_EQ(vornel_mute(song.song, 2, 1), VORNEL_OK);
        EXPECT_EQ(song.render(vornel_length(song.song)), engineRender(block, secondMuted));
    }
    {
        OpenSong song(block);
        ASSERT_EQ(vornel_mute(song.song, 2, 1), VORNEL_OK);
        ASSERT_EQ(vornel_solo(song.song, 3, 1), VORNEL_OK);
        EXPECT_EQ(song.render(vornel_length(song.song)), engineRender(block, soloThird));
        // The last solo gone, the mute holds again, after a seek too.
        ASSERT_EQ(vornel_solo(song.song, 3, 0), VORNEL_OK);
        ASSERT_EQ(vornel_seek(song.song, 0, 0), VORNEL_OK);
        EXPECT_EQ(song.render(vornel_length(song.song)), engineRender(block, secondMuted));
    }
    {
        // Half a row handed out: the mute begins with the next row.
        OpenSong song(block);
        const auto start = song.render(samplesPerRow / 2);
        ASSERT_EQ(vornel_mute(song.song, 2, 1), VORNEL_OK);
        auto samples = song.render(vornel_length(song.song));
        samples.insert(samples.begin(), start.begin(), start.end());
        EXPECT_EQ(samples, engineRender(block, {}, &secondMuted, 1));
    }
    OpenSong song(block);
    for (int channel : {0, 9, -1}) {
        EXPECT_EQ(vornel_mute(song.song, channel, 1), VORNEL_ERROR_ARGUMENT) << channel;
        EXPECT_EQ(vornel_solo(song.song, channel, 1), VORNEL_ERROR_ARGUMENT) << channel;
    }
}

TEST(VornelLibrary, NullSongsAreHarmless)
{
    std::int16_t samples[4];
    EXPECT_EQ(vornel_length(nullptr), 0u);
    EXPECT_EQ(vornel_render(nullptr, samples, 4), 0u);
    EXPECT_EQ(vornel_seek(nullptr, 0, 0), VORNEL_ERROR_ARGUMENT);
    EXPECT_EQ(vornel_mute(nullptr, 1, 1), VORNEL_ERROR_ARGUMENT);
    vornel_close(nullptr);
    EXPECT_STRNE(vornel_status_text(VORNEL_ERROR_LIMITS), "");
}

namespace {

// threePatterns with its channels placed apart: channel 1 hard left,
// channel 2 moving right, channel 3 hard right.
std::string pannedPatterns()
{
    std::string text(threePatterns);
    const std::string_view rows[][2] = {
        {"00 | C-4 01 | A-3 02 ... ... | E-4 02", "00 | C-4 01 P00 | A-3 02 P90 | E-4 02 PFF"},
        {"00 | ...    | C-4 02 H24 ...", "00 | ...    | C-4 02 H24 PC0"},
    };
    for (const auto& row : rows) {
        text.replace(text.find(row[0]), row[0].size(), row[1]);
    }
    return text;
}

// The engine's stereo render of the whole song, interleaved.
std::vector<std::int16_t> engineStereo(const std::vector<std::uint8_t>& block)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    sequencer.stereo = true;
    const RenderOutput output = sequencer.start(*song);
    while (stepRow(sequencer, output.samples, output)) {
    }
    std::vector<std::int16_t> frames;
    for (std::uint32_t i = 0; i < output.sampleCount; ++i) {
        frames.push_back(sequencer.pcmLeft[i]);
        frames.push_back(sequencer.pcmRight[i]);
    }
    return frames;
}

}  // namespace

TEST(VornelLibrary, RendersStereoFromAnyPlaceAsTheEngineDoes)
{
    const auto block = blockFromText(pannedPatterns());
    const auto whole = engineStereo(block);
    ASSERT_NE(whole, engineStereo(blockFromText(threePatterns))) << "the song does not pan";
    // Mono first, then stereo from that place on, in pieces; and after a
    // seek back.
    for (std::size_t monoFirst : {std::size_t{0}, std::size_t{1000}, std::size_t{samplesPerRow}}) {
        OpenSong song(block);
        song.render(monoFirst);
        std::vector<std::int16_t> frames(whole.size());
        std::size_t done = monoFirst;
        while (std::size_t got = vornel_render_stereo(song.song, frames.data() + 2 * done, 777)) {
            done += got;
        }
        EXPECT_EQ(done, whole.size() / 2);
        EXPECT_EQ(slice(frames, 2 * monoFirst, whole.size()), slice(whole, 2 * monoFirst, whole.size()))
            << "stereo after " << monoFirst << " mono samples";
        ASSERT_EQ(vornel_seek(song.song, 2, 0), VORNEL_OK);
        std::vector<std::int16_t> fromSeek(2 * samplesPerRow);
        EXPECT_EQ(vornel_render_stereo(song.song, fromSeek.data(), samplesPerRow), samplesPerRow);
        EXPECT_EQ(fromSeek, slice(whole, 2 * 7 * samplesPerRow, 2 * samplesPerRow)) << "after a seek";
    }
    EXPECT_EQ(vornel_render_stereo(nullptr, nullptr, 4), 0u);
}
