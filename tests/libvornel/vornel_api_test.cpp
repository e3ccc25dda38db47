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

// The samples in one row of threePatterns at its tempo 125: 6 × 882 = 5292.
constexpr std::uint32_t samplesPerRow = 6 * 882;  // tempo 125

// Swaps the 9 characters "tempo 125" for `tempo`. If the text lacks them, find gives npos and
// replace throws std::out_of_range.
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
    // Restarts the noise sequence, so the engine's noise matches what a freshly opened song
    // produces bit for bit.
    restartRandom();
    Sequencer sequencer;
    // start sets up whole-song buffers; each stepRow call renders one more row into them.
    const RenderOutput output = sequencer.start(*song);
    // Set before the first row, so the mix holds from sample 0.
    applyMixAtOnce(mix, sequencer);
    // `row` is the row just stepped. Switching when row + 1 == laterRow makes `later` hold from
    // row laterRow on: laterRow 1 switches right after row 0. A laterRow of 0 never switches.
    for (std::uint32_t row = 0; stepRow(sequencer, output.samples, output); ++row) {
        if (later != nullptr && row + 1 == laterRow) {
            applyMixAtOnce(*later, sequencer);
        }
    }
    // Copies all of the engine's samples, from the first to sampleCount.
    return {output.samples, output.samples + output.sampleCount};
}

// Owns one open song and closes it on scope exit. `song` is null when the block was refused, which
// close accepts. Copying is deleted so no song is closed twice.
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
            // Never asks for more than a piece or than what is still wanted.
            const ptrdiff_t got = vornel_render(song, samples.data() + done, std::min(piece, count - done));
            if (got <= 0) {
                // A negative result is a negated status, so its text is printed when the library
                // refuses; 0 is the song's end.
                EXPECT_EQ(got, 0) << vornel_status_text(static_cast<vornel_status>(-got));
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        // Trimmed to what arrived, so a render that runs into the end returns fewer than `count`
        // samples.
        samples.resize(done);
        return samples;
    }

    vornel_song* song;
};

// The end is clamped to the vector's size: from 10 with count 5 on 12 samples gives 2. `from`
// itself must not pass the size.
std::vector<std::int16_t> slice(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count)
{
    return {samples.begin() + static_cast<std::ptrdiff_t>(from),
            samples.begin() + static_cast<std::ptrdiff_t>(std::min(from + count, samples.size()))};
}

}  // namespace

TEST(VornelLibrary, OpensASongOrSaysWhyNot)
{
    const auto good = blockFromText(threePatterns);
    // Only the block's first 40 bytes, so reading runs out partway.
    const auto cut = std::vector<std::uint8_t>(good.begin(), good.begin() + 40);
    // The replacement is padded with spaces to the same 9 characters as "tempo 125".
    const auto tempo0 = blockFromText(withTempo(threePatterns, "tempo 0  "));
    // The length is given explicitly because the header bytes include zeros that would end a C
    // string.
    const std::string_view wav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0", 24);
    auto trailing = good;
    // Three bytes after a good block: the song still opens, and the message carries a warning.
    trailing.insert(trailing.end(), {0, 7, 0xff});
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
        {"a song text", threePatterns.data(), threePatterns.size(), VORNEL_ERROR_UNREADABLE,
         "a song text, not a song block"},
        {"a WAV file", wav.data(), wav.size(), VORNEL_ERROR_UNREADABLE, "a WAV file, not a song block"},
        {"bytes after the block", trailing.data(), trailing.size(), VORNEL_OK,
         "warning: 3 bytes follow the song block's last byte"},
        {"nothing", good.data(), 0, VORNEL_ERROR_UNREADABLE, "cut short"},
    };
    for (const Case& c : cases) {
        vornel_status status = VORNEL_ERROR_MEMORY;
        // Status and message start with values open must replace, so an unwritten result fails the
        // checks.
        char message[VORNEL_MESSAGE_SIZE] = "untouched";
        vornel_song* song = vornel_open(c.block, c.size, &status, message, sizeof message);
        EXPECT_EQ(status, c.status) << c.name;
        // A song comes back exactly when the status is VORNEL_OK, warning or not.
        EXPECT_EQ(song != nullptr, c.status == VORNEL_OK) << c.name;
        EXPECT_NE(std::string(message).find(c.messagePart), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(std::strchr(message, '\n'), nullptr) << c.name;
        // An empty part is found in any message (find("") gives 0), so this case needs its own
        // check that the message is empty.
        if (*c.messagePart == '\0') {
            EXPECT_STREQ(message, "") << c.name;
        }
        if (song != nullptr) {
            // A song that opened with trailing bytes plays the same length as the good block
            // alone.
            OpenSong same(good);
            EXPECT_EQ(vornel_length(song), vornel_length(same.song)) << c.name;
        }
        // Called for refused songs too, where `song` is null.
        vornel_close(song);
    }
    // A short buffer takes the message's start; no buffer and no status at
    // all are fine too.
    char shortMessage[6];
    // Six bytes hold the first five characters and the terminator, so "tempo is 0" arrives as
    // "tempo".
    EXPECT_EQ(vornel_open(tempo0.data(), tempo0.size(), nullptr, shortMessage, sizeof shortMessage), nullptr);
    EXPECT_STREQ(shortMessage, "tempo");
    EXPECT_EQ(vornel_open(cut.data(), cut.size(), nullptr, nullptr, 0), nullptr);
}

TEST(VornelLibrary, RendersTheEngineSamplesInPiecesOfAnySize)
{
    const auto block = blockFromText(threePatterns);
    const auto whole = engineRender(block);
    // Pieces of one sample, of 777, of exactly a row, and of more than the whole song.
    for (std::size_t piece : {std::size_t{1}, std::size_t{777}, std::size_t{samplesPerRow}, whole.size() + 5}) {
        OpenSong song(block);
        EXPECT_EQ(vornel_length(song.song), whole.size());
        // Asks for 100 samples beyond the song, so the render must stop cleanly at the end.
        EXPECT_EQ(song.render(whole.size() + 100, piece), whole) << "pieces of " << piece;
        std::int16_t more[4];
        // After the end, a render gives 0, not an error.
        EXPECT_EQ(vornel_render(song.song, more, 4), 0) << "after the end";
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
        // After 20 turns `a` holds 60020 samples and `b` would hold 99980. The song has 12 × 5292
        // = 63504 samples, so `b` reaches the end and its later pieces come back empty.
        const auto pieceA = first.render(3001);
        const auto pieceB = second.render(4999);
        a.insert(a.end(), pieceA.begin(), pieceA.end());
        b.insert(b.end(), pieceB.begin(), pieceB.end());
    }
    // Both songs must match the single engine render. Noise drawn by one open song must not shift
    // the other's.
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
    // firstRow counts rows through the order 0 1 2 1 of 4, 3, 2 and 3 rows. Entry 1 row 2 is 4 + 2
    // = 6, and entry 3 row 0 is 4 + 3 + 2 = 9. Entries 1 and 3 play the same pattern.
    const Place places[] = {{1, 2, 6}, {0, 1, 1}, {3, 0, 9}, {3, 0, 9}, {1, 0, 4}, {0, 0, 0}};
    for (const Place& place : places) {
        ASSERT_EQ(vornel_seek(song.song, place.order, place.row), VORNEL_OK);
        const std::size_t from = std::size_t{place.firstRow} * samplesPerRow;
        // A row and 1000 samples, so each check crosses into the next row and leaves the song
        // partway through it before the next seek.
        EXPECT_EQ(song.render(samplesPerRow + 1000), slice(whole, from, samplesPerRow + 1000))
            << "at " << place.order << ":" << place.row;
    }
    // Entry 4 is past the four entries; row 2 of entry 2 is past its 2 rows; row 4 of entry 0 is
    // past its 4 rows.
    for (const Place& outside : {Place{4, 0, 0}, Place{2, 2, 0}, Place{0, 4, 0}}) {
        EXPECT_EQ(vornel_seek(song.song, outside.order, outside.row), VORNEL_ERROR_ARGUMENT);
    }
    // At the song's end and back.
    song.render(whole.size());
    ASSERT_EQ(vornel_seek(song.song, 2, 1), VORNEL_OK);
    // Entry 2 row 1 is row 4 + 3 + 1 = 8, and the render from there runs to the song's end.
    EXPECT_EQ(song.render(whole.size()), slice(whole, 8 * samplesPerRow, whole.size()));
}

TEST(VornelLibrary, MuteAndSoloAsTheEngineMixesThem)
{
    const auto block = blockFromText(threePatterns);
    // Channels 1 to 8 here, 0 to 7 in the engine.
    ChannelMix secondMuted;
    // The engine's channel 1 is the library's channel 2.
    secondMuted.setMuted(1, true);
    ChannelMix soloThird = secondMuted;
    // The solo is added on top of the mute, as the library keeps both.
    soloThird.setSoloed(2, true);
    {
        OpenSong song(block);
        ASSERT_EQ(vornel_mute(song.song, 2, 1), VORNEL_OK);
        // Muted before any sample, so the whole render matches the engine with the mix set from
        // the start.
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
        // 2646 samples, half of row 0, handed out before the mute.
        const auto start = song.render(samplesPerRow / 2);
        ASSERT_EQ(vornel_mute(song.song, 2, 1), VORNEL_OK);
        auto samples = song.render(vornel_length(song.song));
        samples.insert(samples.begin(), start.begin(), start.end());
        // The engine switches to the mute from row 1, as the library must when a row is partly
        // out.
        EXPECT_EQ(samples, engineRender(block, {}, &secondMuted, 1));
    }
    OpenSong song(block);
    // 0 and 9 lie outside channels 1 to 8, and -1 is negative.
    for (int channel : {0, 9, -1}) {
        EXPECT_EQ(vornel_mute(song.song, channel, 1), VORNEL_ERROR_ARGUMENT) << channel;
        EXPECT_EQ(vornel_solo(song.song, channel, 1), VORNEL_ERROR_ARGUMENT) << channel;
    }
}

TEST(VornelLibrary, NullSongsAreHarmless)
{
    std::int16_t samples[4];
    EXPECT_EQ(vornel_length(nullptr), 0u);
    EXPECT_EQ(vornel_length_rows(nullptr), 0u);
    EXPECT_EQ(vornel_order_length(nullptr), 0u);
    EXPECT_EQ(vornel_order_rows(nullptr, 0), 0u);
    vornel_position position;
    EXPECT_EQ(vornel_get_position(nullptr, &position), VORNEL_ERROR_ARGUMENT);
    // Render calls answer a refused call with the negated status, not the status itself.
    EXPECT_EQ(vornel_render(nullptr, samples, 4), -VORNEL_ERROR_ARGUMENT);
    EXPECT_EQ(vornel_seek(nullptr, 0, 0), VORNEL_ERROR_ARGUMENT);
    EXPECT_EQ(vornel_mute(nullptr, 1, 1), VORNEL_ERROR_ARGUMENT);
    vornel_close(nullptr);
    // Even an error status has a non-empty text.
    EXPECT_STRNE(vornel_status_text(VORNEL_ERROR_LIMITS), "");
}

TEST(VornelLibrary, TheVersionIsTheHeadersEverywhere)
{
    const std::string dotted = std::to_string(VORNEL_VERSION_MAJOR) + "." + std::to_string(VORNEL_VERSION_MINOR) +
                               "." + std::to_string(VORNEL_VERSION_PATCH);
    EXPECT_EQ(dotted, VORNEL_VERSION_STRING);
    EXPECT_EQ(vornel_version(), static_cast<std::uint32_t>(VORNEL_VERSION_NUMBER));
    // major × 10000 + minor × 100 + patch: version 1.2.3 gives 10203.
    EXPECT_EQ(vornel_version(),
              static_cast<std::uint32_t>(VORNEL_VERSION_MAJOR * 10000 + VORNEL_VERSION_MINOR * 100 + VORNEL_VERSION_PATCH));
    EXPECT_STREQ(vornel_version_string(), VORNEL_VERSION_STRING);
    // The header's channel count is the engine's.
    EXPECT_EQ(VORNEL_CHANNELS, channelCount);
}

TEST(VornelLibrary, EveryWrongRenderCallIsAnErrorAndNotTheEnd)
{
    const auto block = blockFromText(threePatterns);
    OpenSong song(block);
    std::int16_t samples[4];
    float floats[4];
    struct Case {
        const char* name;
        ptrdiff_t result;
        ptrdiff_t expected;
    };
    // Each call runs once, while the array is built, before any check.
    const Case cases[] = {
        {"no buffer", vornel_render(song.song, nullptr, 4), -VORNEL_ERROR_ARGUMENT},
        {"no float buffer", vornel_render_float(song.song, nullptr, 4), -VORNEL_ERROR_ARGUMENT},
        {"no buffer, no samples", vornel_render(song.song, nullptr, 0), -VORNEL_ERROR_ARGUMENT},
        {"no song", vornel_render_float(nullptr, floats, 4), -VORNEL_ERROR_ARGUMENT},
        {"three channels", vornel_render_frames(song.song, samples, 1, VORNEL_FORMAT_FLOAT, 3), -VORNEL_ERROR_ARGUMENT},
        {"no channel", vornel_render_frames(song.song, samples, 1, VORNEL_FORMAT_FLOAT, 0), -VORNEL_ERROR_ARGUMENT},
        {"a format that is none", vornel_render_frames(song.song, samples, 1, static_cast<vornel_format>(9), 1),
         -VORNEL_ERROR_ARGUMENT},
        {"no samples asked for", vornel_render(song.song, samples, 0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }
    // None of them moved the song on.
    vornel_position position{9, 9, 9};
    ASSERT_EQ(vornel_get_position(song.song, &position), VORNEL_OK);
    EXPECT_EQ(position.sample, 0u);
    EXPECT_EQ(vornel_get_position(song.song, nullptr), VORNEL_ERROR_ARGUMENT);
    // A known status gets its own text, not the fallback for an unknown one.
    EXPECT_STRNE(vornel_status_text(VORNEL_ERROR_UNSUPPORTED), "unknown status");
    EXPECT_EQ(vornel_render_stereo(nullptr, samples, 2), -VORNEL_ERROR_ARGUMENT);
    EXPECT_EQ(vornel_render_stereo(song.song, nullptr, 2), -VORNEL_ERROR_ARGUMENT);
}

TEST(VornelLibrary, FloatSamplesAreTheMixBeforeTheConversionInAnyMixOfCalls)
{
    // Loud enough that some 16-bit samples wrap, which the floats do not.
    std::string loud(threePatterns);
    // "amplify gain=0.3" is 16 characters, replaced in place by another 16.
    loud.replace(loud.find("amplify gain=0.3"), 16, "amplify gain=9.0");
    const auto block = blockFromText(loud);
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    while (stepRow(sequencer, output.samples, output)) {
    }
    std::vector<float> expected(output.sampleCount);
    bool beyondFullScale = false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const double mix = sequencer.mixBuffer[i];
        // The float the library must give: the engine's mix scaled by masterVolume / 255, in
        // double, then rounded to float. With masterVolume 255 it is the mix itself.
        expected[i] = static_cast<float>(mix * song->masterVolume / 255.0);
        beyondFullScale = beyondFullScale || expected[i] > 1.0f || expected[i] < -1.0f;
    }
    // Without samples past ±1 the test would not show floats keeping what 16-bit conversion loses.
    ASSERT_TRUE(beyondFullScale);
    const std::vector<std::int16_t> whole(output.samples, output.samples + output.sampleCount);

    OpenSong open(block);
    std::vector<float> floats(whole.size());
    std::vector<std::int16_t> shorts(whole.size());
    // Pieces of either kind, ending inside rows; each position is rendered
    // once, by one of the calls.
    std::size_t done = 0;
    for (std::size_t turn = 0; done < whole.size(); ++turn) {
        // Pieces cycle through 1000, 1333, 1666, 1999 and 2332, cut at the end. None divides a row
        // of 5292, so the switches between kinds fall inside rows.
        const std::size_t piece = std::min<std::size_t>(1000 + 333 * (turn % 5), whole.size() - done);
        // Even turns write floats and odd turns 16-bit, each at the same offset `done`. Each
        // position is filled in exactly one of the two buffers.
        const ptrdiff_t got = turn % 2 == 0 ? vornel_render_float(open.song, floats.data() + done, piece)
                                            : vornel_render(open.song, shorts.data() + done, piece);
        ASSERT_EQ(got, static_cast<ptrdiff_t>(piece));
        for (std::size_t i = done; i < done + piece; ++i) {
            if (turn % 2 == 0) {
                // memcmp compares bits, so even 0.0 against -0.0 would count as a difference.
                ASSERT_EQ(std::memcmp(&floats[i], &expected[i], sizeof(float)), 0) << "float sample " << i;
            } else {
                ASSERT_EQ(shorts[i], whole[i]) << "16-bit sample " << i;
            }
        }
        done += piece;
    }
    // After the end, a float render gives 0 as the 16-bit one does.
    EXPECT_EQ(vornel_render_float(open.song, floats.data(), 1), 0);
}

TEST(VornelLibrary, TellsWhereItStandsAndTheOrderListsRows)
{
    // The order 0 1 2 1 of patterns of 4, 3 and 2 rows.
    const auto block = blockFromText(threePatterns);
    OpenSong song(block);
    EXPECT_EQ(vornel_order_length(song.song), 4u);
    // Patterns of 4, 3, 2 and 3 rows make 12 rows, which is 12 × 5292 = 63504 samples.
    const unsigned rows[] = {4, 3, 2, 3};
    for (unsigned entry = 0; entry < 4; ++entry) {
        EXPECT_EQ(vornel_order_rows(song.song, entry), rows[entry]) << entry;
    }
    // An entry past the list has no rows.
    EXPECT_EQ(vornel_order_rows(song.song, 4), 0u);
    EXPECT_EQ(vornel_length_rows(song.song), 12u);
    EXPECT_EQ(vornel_length(song.song), 12 * samplesPerRow);
    struct Step {
        std::size_t render;  // samples rendered before looking
        vornel_position expected;
    };
    // Render counts add up: 0; 5291, the last sample of row 0; 5292, exactly row 1; 4 rows + 5,
    // entry 1 row 0; 9 rows + 5, entry 3 row 0. The last asks 3 rows but only 3 rows − 5 remain,
    // so the song stops at 12 rows, reported as entry 4 row 0.
    const Step steps[] = {
        {0, {0, 0, 0}},
        {samplesPerRow - 1, {0, 0, samplesPerRow - 1}},
        {1, {0, 1, samplesPerRow}},
        {3 * samplesPerRow + 5, {1, 0, 4 * samplesPerRow + 5}},
        {5 * samplesPerRow, {3, 0, 9 * samplesPerRow + 5}},
        {3 * samplesPerRow, {4, 0, 12 * samplesPerRow}},  // the end
    };
    for (const Step& step : steps) {
        song.render(step.render);
        vornel_position position{};
        ASSERT_EQ(vornel_get_position(song.song, &position), VORNEL_OK);
        EXPECT_EQ(position.order, step.expected.order) << step.expected.sample;
        EXPECT_EQ(position.row, step.expected.row) << step.expected.sample;
        EXPECT_EQ(position.sample, step.expected.sample);
    }
    // A seek stands at the row's first sample; every entry and row the
    // calls name is a place to seek to.
    for (unsigned entry = 0; entry < vornel_order_length(song.song); ++entry) {
        // Every row of every entry is visited, so the row counts order_rows reports are checked as
        // seekable.
        for (unsigned row = 0; row < vornel_order_rows(song.song, entry); ++row) {
            ASSERT_EQ(vornel_seek(song.song, entry, row), VORNEL_OK);
            vornel_position position{};
            ASSERT_EQ(vornel_get_position(song.song, &position), VORNEL_OK);
            EXPECT_EQ(position.order, entry);
            EXPECT_EQ(position.row, row);
        }
    }
}

namespace {

// threePatterns with its channels placed apart: channel 1 hard left,
// channel 2 moving right, channel 3 hard right.
std::string pannedPatterns()
{
    std::string text(threePatterns);
    // Pan commands are added to two rows. If a row's text is missing, find gives npos and replace
    // throws std::out_of_range.
    const std::string_view rows[][2] = {
        {"00 | C-4 01 | A-3 02 ... ... | E-4 02", "00 | C-4 01 P00 | A-3 02 P90 | E-4 02 PFF"},
        {"00 | ...    | C-4 02 H24 ...", "00 | ...    | C-4 02 H24 PC0"},
    };
    for (const auto& row : rows) {
        text.replace(text.find(row[0]), row[0].size(), row[1]);
    }
    return text;
}

// The whole song as the engine renders it in whole-song buffers: mono and
// stereo (interleaved), 16-bit and as the library's floats.
struct WholeSong {
    std::vector<std::int16_t> mono, stereo;
    std::vector<float> monoFloats, stereoFloats;
};

WholeSong engineWhole(const std::vector<std::uint8_t>& block)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    // Set before start, so the sequencer fills its left and right buffers too.
    sequencer.stereo = true;
    const RenderOutput output = sequencer.start(*song);
    while (stepRow(sequencer, output.samples, output)) {
    }
    const auto toFloat = [&](float mix) {
        // The same scaling as the float test's expected value: mix × masterVolume / 255 in double,
        // then float.
        return static_cast<float>(static_cast<double>(mix) * song->masterVolume / 255.0);
    };
    WholeSong whole;
    for (std::uint32_t i = 0; i < output.sampleCount; ++i) {
        whole.mono.push_back(sequencer.pcmBuffer[i]);
        whole.monoFloats.push_back(toFloat(sequencer.mixBuffer[i]));
        // Interleaved left then right, so frame i sits at 2i and 2i + 1.
        whole.stereo.insert(whole.stereo.end(), {sequencer.pcmLeft[i], sequencer.pcmRight[i]});
        whole.stereoFloats.insert(whole.stereoFloats.end(),
                                  {toFloat(sequencer.mixLeft[i]), toFloat(sequencer.mixRight[i])});
    }
    return whole;
}

// The engine's stereo render of the whole song, interleaved.
std::vector<std::int16_t> engineStereo(const std::vector<std::uint8_t>& block)
{
    return engineWhole(block).stereo;
}

}  // namespace

TEST(VornelLibrary, RendersStereoFromAnyPlaceAsTheEngineDoes)
{
    const auto block = blockFromText(pannedPatterns());
    const auto whole = engineStereo(block);
    // If the pan commands changed nothing, the stereo checks below would prove nothing.
    ASSERT_NE(whole, engineStereo(blockFromText(threePatterns))) << "the song does not pan";
    // Mono first, then stereo from that place on, in pieces; and after a
    // seek back.
    for (std::size_t monoFirst : {std::size_t{0}, std::size_t{1000}, std::size_t{samplesPerRow}}) {
        OpenSong song(block);
        song.render(monoFirst);
        std::vector<std::int16_t> frames(whole.size());
        std::size_t done = monoFirst;
        // render_stereo counts frames, so a frame's offset is 2 × done values. The loop ends when
        // it returns 0 at the song's end.
        while (const ptrdiff_t got = vornel_render_stereo(song.song, frames.data() + 2 * done, 777)) {
            ASSERT_GT(got, 0);
            done += static_cast<std::size_t>(got);
        }
        // The engine's interleaved vector holds two values per frame.
        EXPECT_EQ(done, whole.size() / 2);
        // Only from the first stereo frame on; the part the mono render consumed stays zero in
        // `frames`.
        EXPECT_EQ(slice(frames, 2 * monoFirst, whole.size()), slice(whole, 2 * monoFirst, whole.size()))
            << "stereo after " << monoFirst << " mono samples";
        // Entry 2 starts at row 4 + 3 = 7, hence the slice from 2 × 7 rows of frames.
        ASSERT_EQ(vornel_seek(song.song, 2, 0), VORNEL_OK);
        std::vector<std::int16_t> fromSeek(2 * samplesPerRow);
        EXPECT_EQ(vornel_render_stereo(song.song, fromSeek.data(), samplesPerRow),
                  static_cast<ptrdiff_t>(samplesPerRow));
        EXPECT_EQ(fromSeek, slice(whole, 2 * 7 * samplesPerRow, 2 * samplesPerRow)) << "after a seek";
    }

    // Float sides of a song without pan: each the mono float output.
    const auto plain = blockFromText(threePatterns);
    // Two songs, because rendering moves a song on; both start at sample 0.
    OpenSong mono(plain);
    OpenSong sides(plain);
    std::vector<float> monoFloats(samplesPerRow);
    std::vector<float> sideFloats(2 * samplesPerRow);
    ASSERT_EQ(vornel_render_float(mono.song, monoFloats.data(), samplesPerRow), static_cast<ptrdiff_t>(samplesPerRow));
    ASSERT_EQ(vornel_render_frames(sides.song, sideFloats.data(), samplesPerRow, VORNEL_FORMAT_FLOAT, 2),
              static_cast<ptrdiff_t>(samplesPerRow));
    for (std::size_t i = 0; i < samplesPerRow; ++i) {
        // With no pan set, each side must equal the mono float bit for bit.
        ASSERT_EQ(std::memcmp(&sideFloats[2 * i], &monoFloats[i], sizeof(float)), 0) << "left " << i;
        ASSERT_EQ(std::memcmp(&sideFloats[2 * i + 1], &monoFloats[i], sizeof(float)), 0) << "right " << i;
    }
}

namespace {

// A song of 512 rows (some 38 seconds, many times the window an open song
// renders into): four patterns of noise and tones that pan and slide,
// played twice.
std::string longSong()
{
    std::string text = R"(
instrument 1 = amplify gain=0.3 {
  0: adsr attack=10 decay=900 sustain=0.3 release=400 { 0: noise amplitude=0.6 }
}
instrument 2 = amplify gain=0.3 {
  0: adsr attack=50 decay=2000 sustain=0.5 release=3000 {
    0: osc saw freq=440 h1=1 h2=0.5 h3=0.25 { 1: pitch }
  }
}
)";
    const char* notes[] = {"C-4", "E-4", "G-3", "A-4", "D-5"};
    const char* pans[] = {"P00", "P40", "P80", "PC0", "PFF"};
    for (int pattern = 0; pattern < 4; ++pattern) {
        text += "pattern " + std::to_string(pattern) + " rows=64\n";
        // Pattern p writes every (3 + p)th row. k picks notes and pans cyclically: pattern 1 row 0
        // has k = 1 and gives "00 | E-4 02 P40 | A-4 02 H24 | G-3 01 PFF".
        for (int row = 0; row < 64; row += 3 + pattern) {
            const int k = row + pattern;
            // Rows below 10 get a leading zero. The instrument is 01 or 02 by k's parity, and the
            // third channel has a note-off wherever k % 4 == 0.
            text += (row < 10 ? "0" : "") + std::to_string(row) + " | " + notes[k % 5] + " 0" +
                    std::to_string(1 + k % 2) + " " + pans[k % 5] + " | " + notes[(k + 2) % 5] + " 02 H24 | " +
                    (k % 4 == 0 ? "===" : std::string(notes[(k + 1) % 5]) + " 01 " + pans[(k + 3) % 5]) + "\n";
        }
    }
    // Eight entries of 64-row patterns make 512 rows.
    return text + "order 0 1 2 3 0 1 2 3\ntempo 200\nvolume 230\n";
}

// Compares bits rather than values, so floats differing only in sign of zero count as different.
template <class T>
bool sameBitsAll(const std::vector<T>& a, const std::vector<T>& b)
{
    // memcmp must not be given the null data of an empty vector.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

TEST(VornelLibrary, ALongSongInOddPiecesIsTheWholeRenderInEveryForm)
{
    const auto block = blockFromText(longSong());
    const WholeSong whole = engineWhole(block);
    // 512 rows of 6 × 551 = 3306 samples: 1692672 samples, some 38 seconds at 44100 a second.
    ASSERT_EQ(whole.mono.size(), 512u * 6u * 551u);
    struct Form {
        const char* name;
        vornel_format format;
        int channels;
    };
    const Form forms[] = {{"mono 16-bit", VORNEL_FORMAT_INT16, 1},
                          {"mono float", VORNEL_FORMAT_FLOAT, 1},
                          {"stereo 16-bit", VORNEL_FORMAT_INT16, 2},
                          {"stereo float", VORNEL_FORMAT_FLOAT, 2}};
    // Renders `count` frames (fewer at the end) in pieces of `piece` into
    // the form's values.
    const auto render = [](vornel_song* song, const Form& form, std::size_t count, std::size_t piece,
                           std::vector<std::int16_t>& shorts, std::vector<float>& floats) {
        const std::size_t values = count * static_cast<std::size_t>(form.channels);
        // The vector of the other format stays empty, so sameBitsAll compares it as empty against
        // empty.
        shorts.assign(form.format == VORNEL_FORMAT_INT16 ? values : 0, 0);
        floats.assign(form.format == VORNEL_FORMAT_FLOAT ? values : 0, 0.0f);
        std::size_t done = 0;
        while (done < count) {
            // The offset counts values: a frame has one value per channel.
            void* at = form.format == VORNEL_FORMAT_INT16
                           ? static_cast<void*>(shorts.data() + done * static_cast<std::size_t>(form.channels))
                           : static_cast<void*>(floats.data() + done * static_cast<std::size_t>(form.channels));
            const ptrdiff_t got =
                vornel_render_frames(song, at, std::min(piece, count - done), form.format, form.channels);
            // The end or a refused call both stop; a refused call leaves the result short, which
            // the comparison then catches.
            if (got <= 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        shorts.resize(form.format == VORNEL_FORMAT_INT16 ? done * static_cast<std::size_t>(form.channels) : 0);
        floats.resize(form.format == VORNEL_FORMAT_FLOAT ? done * static_cast<std::size_t>(form.channels) : 0);
    };
    const auto expected = [&](const Form& form, std::size_t from, std::size_t count, std::vector<std::int16_t>& shorts,
                              std::vector<float>& floats) {
        const auto c = static_cast<std::size_t>(form.channels);
        const auto& s = form.channels == 1 ? whole.mono : whole.stereo;
        const auto& f = form.channels == 1 ? whole.monoFloats : whole.stereoFloats;
        // The end is clamped to the song, so a stretch that starts near the end expects only what
        // is left.
        const std::size_t end = std::min(s.size(), (from + count) * c);
        shorts = form.format == VORNEL_FORMAT_INT16 ? slice(s, from * c, end - from * c) : std::vector<std::int16_t>{};
        floats = form.format == VORNEL_FORMAT_FLOAT ? std::vector<float>(f.begin() + static_cast<long>(from * c),
                                                                          f.begin() + static_cast<long>(end))
                                                    : std::vector<float>{};
    };
    for (const Form& form : forms) {
        // Pieces inside a row, of a row and a bit, and longer than the
        // window; then seeks back and forth, each followed by a stretch
        // that crosses several windows.
        for (std::size_t piece : {std::size_t{1237}, std::size_t{6 * 551 + 7}, std::size_t{200001}}) {
            OpenSong song(block);
            std::vector<std::int16_t> shorts, wantShorts;
            std::vector<float> floats, wantFloats;
            // Nine frames past the song, so every form must stop at the end.
            render(song.song, form, whole.mono.size() + 9, piece, shorts, floats);
            expected(form, 0, whole.mono.size(), wantShorts, wantFloats);
            EXPECT_TRUE(sameBitsAll(shorts, wantShorts) && sameBitsAll(floats, wantFloats))
                << form.name << ", the whole song in pieces of " << piece;
            struct Place {
                unsigned order;
                unsigned row;
            };
            // 7:63 is the song's last row, leaving 3306 frames, so that stretch comes back short
            // and the expected slice is clamped to match.
            for (const Place place : {Place{5, 17}, Place{1, 3}, Place{7, 63}, Place{0, 0}, Place{3, 40}}) {
                ASSERT_EQ(vornel_seek(song.song, place.order, place.row), VORNEL_OK);
                // Every pattern has 64 rows, so 3:40 starts at (64 × 3 + 40) × 3306 = 766992
                // frames.
                const std::size_t from = (64u * place.order + place.row) * 6u * 551u;
                // 150000 frames is about 45 rows, enough to cross several windows after each seek.
                render(song.song, form, 150000, piece, shorts, floats);
                expected(form, from, 150000, wantShorts, wantFloats);
                EXPECT_TRUE(sameBitsAll(shorts, wantShorts) && sameBitsAll(floats, wantFloats))
                    << form.name << ", pieces of " << piece << ", after a seek to " << place.order << ":"
                    << place.row;
            }
        }
    }
}
