// The engine as the web page drives it: loading, seeking, reloading at a
// position, an edited song taking over from the place heard, and mute and
// solo.

#include "web/web_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/three_patterns.h"

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

bool load(WebPlayer& player, std::string_view text, SongForm form = SongForm::guess)
{
    const auto bytes = bytesOf(text);
    return player.load(bytes.data(), bytes.size(), form);
}

// The whole song's samples, rendered row by row from the start.
std::vector<std::int16_t> wholeSong(WebPlayer& player)
{
    player.restart();
    while (player.step()) {
    }
    return {player.samples(), player.samples() + player.totalSamples()};
}

// The next `rows` rows as the player renders them.
std::vector<std::int16_t> nextRows(WebPlayer& player, int rows)
{
    std::vector<std::int16_t> samples;
    for (int i = 0; i < rows && player.step(); ++i) {
        samples.insert(samples.end(), player.rowSamples(), player.rowSamples() + player.rowLength());
    }
    return samples;
}

constexpr std::uint32_t samplesPerRow = 6 * 882;  // tempo 125

}  // namespace

TEST(WebPlayer, LoadsTextsAndBlocksAndRefusesWhatCannotPlay)
{
    WebPlayer player;
    ASSERT_TRUE(load(player, threePatterns)) << player.error();
    EXPECT_EQ(player.totalSamples(), 12u * samplesPerRow);
    const std::vector<std::uint8_t> block = encodeBlock(player.records());
    WebPlayer fromBlock;
    ASSERT_TRUE(fromBlock.load(block.data(), block.size(), SongForm::guess)) << fromBlock.error();
    EXPECT_EQ(wholeSong(fromBlock), wholeSong(player));
    EXPECT_EQ(fromBlock.songText(), writeSongText(player.records()));

    const struct {
        std::string_view text;
        SongForm form;
        std::string_view message;
        std::size_t line;
        std::size_t column;
    } refused[] = {
        {"tempo 100\nvolume 9\norder 0\npattern 0 rows=2\n00 | X-4 01\n", SongForm::text, "", 5, 6},
        {"tempo 0\nvolume 9\norder 0\npattern 0 rows=2\n", SongForm::text, "the song cannot be played: ", 0, 0},
        {"\x01\x02\x03", SongForm::guess, "", 0, 0},
        {"", SongForm::guess, "empty; not a song", 0, 0},
        // Two entries of 255 rows at tempo 1: over 75 minutes.
        {"tempo 1\nvolume 9\norder 0 0\npattern 0 rows=255\n", SongForm::text,
         "the song lasts 127 minutes; the page plays songs of up to 75 minutes", 0, 0},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(load(player, c.text, c.form));
        EXPECT_NE(player.error(), "");
        EXPECT_EQ(player.error().substr(0, c.message.size()), c.message);
        EXPECT_EQ(player.errorLine(), c.line);
        EXPECT_EQ(player.errorColumn(), c.column);
    }
    // The song loaded before is still there.
    EXPECT_EQ(player.totalSamples(), 12u * samplesPerRow);
}

TEST(WebPlayer, SeekingGivesTheSamplesOfTheWholeSongFromThere)
{
    WebPlayer player;
    ASSERT_TRUE(load(player, threePatterns));
    const std::vector<std::int16_t> whole = wholeSong(player);

    // Backwards (from the start again) and forwards (on from where it is),
    // onto rows inside patterns and past their ends.
    const struct {
        SongPosition target;
        std::uint32_t rowIndex;  // in the whole song
    } seeks[] = {{{2, 1}, 8}, {{1, 0}, 4}, {{1, 2}, 6}, {{2, 0}, 7}, {{0, 3}, 3}, {{0, 9}, 4}, {{3, 0}, 9}};
    for (const auto& s : seeks) {
        SCOPED_TRACE(testing::Message() << s.target.entry << ":" << s.target.row);
        player.seek(s.target);
        ASSERT_FALSE(player.ended());
        const std::vector<std::int16_t> rows = nextRows(player, 2);
        const std::vector<std::int16_t> expected(whole.begin() + s.rowIndex * samplesPerRow,
                                                 whole.begin() + (s.rowIndex + 2) * samplesPerRow);
        EXPECT_EQ(rows, expected);
    }

    player.seek({4, 0});
    EXPECT_TRUE(player.ended());
    EXPECT_FALSE(player.step());
    player.seek({3, 3});  // past the last row of the last entry
    EXPECT_TRUE(player.ended());
    player.seek({0, 0});
    EXPECT_FALSE(player.ended());
    EXPECT_EQ(nextRows(player, 1), std::vector<std::int16_t>(whole.begin(), whole.begin() + samplesPerRow));
}

TEST(WebPlayer, ASeekInSlicesEndsWhereOneSeekDoes)
{
    WebPlayer player;
    ASSERT_TRUE(load(player, threePatterns));
    const std::vector<std::int16_t> whole = wholeSong(player);
    player.restart();
    int slices = 1;
    while (!player.seekStep({2, 1}, 3)) {
        ++slices;
    }
    EXPECT_EQ(slices, 3);  // 8 rows, 3 at a time
    EXPECT_EQ(nextRows(player, 2),
              std::vector<std::int16_t>(whole.begin() + 8 * samplesPerRow, whole.begin() + 10 * samplesPerRow));
    EXPECT_TRUE(player.seekStep({9, 0}, 1));
    EXPECT_TRUE(player.ended());
}

TEST(WebPlayer, RowsSayWhereTheyStand)
{
    WebPlayer player;
    ASSERT_TRUE(load(player, threePatterns));
    player.seek({1, 2});
    ASSERT_TRUE(player.step());
    EXPECT_EQ(player.rowPosition().entry, 1u);
    EXPECT_EQ(player.rowPosition().row, 2u);
    EXPECT_EQ(player.rowStart(), 6u * samplesPerRow);
    EXPECT_EQ(player.rowLength(), samplesPerRow);
    EXPECT_EQ(player.next().entry, 2u);
    EXPECT_EQ(player.next().row, 0u);
}

TEST(WebPlayer, AnEditedSongGoesOnFromTheSamePosition)
{
    std::string edited(threePatterns);
    edited.replace(edited.find("C-5 01"), 6, "D-5 01");
    WebPlayer reference;
    ASSERT_TRUE(load(reference, edited));
    const std::vector<std::int16_t> whole = wholeSong(reference);

    WebPlayer player;
    ASSERT_TRUE(load(player, threePatterns));
    player.seek({1, 1});
    nextRows(player, 2);
    // The new song is rendered from its start, noise included.
    ASSERT_TRUE(load(player, edited));
    player.seek({2, 0});
    EXPECT_EQ(nextRows(player, 3),
              std::vector<std::int16_t>(whole.begin() + 7 * samplesPerRow, whole.begin() + 10 * samplesPerRow));
}

// 64 rows of noise and a melody at tempo 125 (7.7 s): resume points every
// 16 rows.
std::string longSong(const char* cellAt40 = "C-4 02")
{
    std::string text =
        "instrument 1 = amplify gain=0.2 { 0: adsr attack=10 decay=2000 sustain=0.2 release=100 {"
        " 0: noise amplitude=0.6 } }\n"
        "instrument 2 = amplify gain=0.3 { 0: osc saw freq=440 h1=1 h2=0.5 { 1: pitch } }\n"
        "pattern 0 rows=64\n";
    const char* notes[] = {"C-4 02", "E-4 02", "G-4 02", "B-4 02"};
    for (int row = 0; row < 64; row += 4) {
        char line[64];
        std::snprintf(line, sizeof line, "%02d | C-3 01 | %s\n", row, row == 40 ? cellAt40 : notes[row / 4 % 4]);
        text += line;
    }
    return text + "order 0\ntempo 125\nvolume 200\n";
}

TEST(WebPlayer, AnEditRendersFromTheLatestPointItLeavesAloneAndTakesOverWithItsOwnSamples)
{
    const std::string edited = longSong("D-5 02");
    WebPlayer reference;
    ASSERT_TRUE(load(reference, edited));
    const std::vector<std::int16_t> whole = wholeSong(reference);

    WebPlayer playing;
    ASSERT_TRUE(load(playing, longSong()));
    nextRows(playing, 52);  // rendered ahead of what is heard
    ASSERT_TRUE(playing.edit(bytesOf(edited).data(), edited.size(), SongForm::guess)) << playing.error();
    EXPECT_TRUE(playing.editSplices());
    // Row 50 is heard: the edit at row 40 goes on from the point at row 32.
    const std::uint64_t heard = 50 * samplesPerRow + 123;
    EXPECT_EQ(playing.carry(heard), heard);
    int slices = 1;
    while (!playing.chase(heard, 1)) {
        ++slices;
    }
    EXPECT_EQ(slices, 18);
    // Meanwhile the old song went on rendering where it stood.
    EXPECT_EQ(playing.next().row, 52u);
    playing.takeOver();
    EXPECT_FALSE(playing.editing());
    EXPECT_EQ(playing.next().row, 50u);
    EXPECT_EQ(nextRows(playing, 14),
              std::vector<std::int16_t>(whole.begin() + 50 * samplesPerRow, whole.end()));
    EXPECT_TRUE(playing.ended());
}

TEST(WebPlayer, ScoutingAheadLeavesPointsForAJumpAndStopsWhileAnEditRenders)
{
    WebPlayer reference;
    ASSERT_TRUE(load(reference, longSong()));
    const std::vector<std::int16_t> whole = wholeSong(reference);
    WebPlayer player;
    ASSERT_TRUE(load(player, longSong()));
    nextRows(player, 2);
    while (player.scout(5)) {
    }
    EXPECT_FALSE(player.scout(5)) << "scouted once is enough";
    // A jump to row 60 renders on from the point at row 48.
    int slices = 1;
    while (!player.seekStep({0, 60}, 1)) {
        ++slices;
    }
    EXPECT_EQ(slices, 12);
    EXPECT_EQ(nextRows(player, 4), std::vector<std::int16_t>(whole.begin() + 60 * samplesPerRow, whole.end()));

    const std::string edited = longSong("D-5 02");
    ASSERT_TRUE(player.edit(bytesOf(edited).data(), edited.size(), SongForm::guess));
    EXPECT_FALSE(player.scout(5));
    player.takeOver();
    EXPECT_TRUE(player.scout(5)) << "the edited song is scouted afresh";
}

TEST(WebPlayer, AnEditOfAnEditGoesOnFromTheNewestAndABrokenOneLeavesItAlone)
{
    WebPlayer player;
    ASSERT_TRUE(load(player, longSong()));
    nextRows(player, 10);
    const std::string first = longSong("D-5 02");
    ASSERT_TRUE(player.edit(bytesOf(first).data(), first.size(), SongForm::guess));
    const std::string broken = longSong("X-5 02");
    EXPECT_FALSE(player.edit(bytesOf(broken).data(), broken.size(), SongForm::guess));
    EXPECT_NE(player.error(), "");
    EXPECT_TRUE(player.editing());
    EXPECT_NE(player.describe().find("D-5 02"), std::string::npos) << "the newest good song is described";
    // A tempo of another row length cannot take over mid-row.
    std::string slower = first;
    slower.replace(slower.find("tempo 125"), 9, "tempo 100");
    ASSERT_TRUE(player.edit(bytesOf(slower).data(), slower.size(), SongForm::guess));
    EXPECT_FALSE(player.editSplices());
    EXPECT_EQ(player.carry(4 * samplesPerRow + samplesPerRow / 2), 4 * 6612u + 3306u);
    // A new song drops the edit.
    ASSERT_TRUE(load(player, threePatterns));
    EXPECT_FALSE(player.editing());
}

TEST(WebPlayer, SoloKeepsTheMuteSettings)
{
    // Each step: the change, and then which of the first four channels sound.
    const struct {
        const char* change;
        int channel;
        bool on;
        const char* audible;
    } steps[] = {
        {"mute", 0, true, "-yyy"},  {"mute", 2, true, "-y-y"},  {"solo", 1, true, "-y--"},
        {"solo", 2, true, "-yy-"},  {"mute", 3, true, "-yy-"},  {"solo", 1, false, "--y-"},
        {"solo", 2, false, "-y--"}, {"mute", 0, false, "yy--"}, {"mute", 2, false, "yyy-"},
    };
    WebPlayer player;
    ChannelMix mix;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.change << " " << s.channel << " " << s.on);
        if (std::string_view(s.change) == "mute") {
            mix.setMuted(s.channel, s.on);
        } else {
            mix.setSoloed(s.channel, s.on);
        }
        player.setChannels(mix, false);
        std::string audible;
        for (int channel = 0; channel < 4; ++channel) {
            audible += player.channels().audible(channel) ? 'y' : '-';
        }
        EXPECT_EQ(audible, s.audible);
    }
}

TEST(WebPlayer, AMuteBeforePlayingIsExactAndOneWhilePlayingFades)
{
    // Channel 2 alone, by muting the other two, against the same song with
    // their tracks left empty.
    std::string alone(threePatterns);
    for (const char* cell : {"C-4 01 |", "G-4 01 |", "E-4 01 |", "C-5 01 |"}) {
        alone.replace(alone.find(cell), std::string_view(cell).size(), "...    |");
    }
    for (const char* cell : {"| E-4 02", "| ===", "| C-3 01", "| G-4 02"}) {
        alone.replace(alone.find(cell), std::string_view(cell).size(), "| ...");
    }
    WebPlayer reference;
    ASSERT_TRUE(load(reference, alone)) << reference.error();
    const std::vector<std::int16_t> expected = wholeSong(reference);

    WebPlayer player;
    ASSERT_TRUE(load(player, threePatterns));
    ChannelMix soloed;
    soloed.setSoloed(1, true);
    player.setChannels(soloed, false);
    EXPECT_EQ(wholeSong(player), expected);

    // Soloed while the song plays: the other channels fade out over a few
    // milliseconds at the next row, and are silent after that.
    player.setChannels(ChannelMix{}, false);
    player.restart();
    nextRows(player, 2);
    player.setChannels(soloed, true);
    const std::vector<std::int16_t> faded = nextRows(player, 2);
    const auto at = [&](std::uint32_t offset) { return expected[2 * samplesPerRow + offset]; };
    EXPECT_NE(faded[10], at(10));
    for (std::uint32_t offset = 300; offset < faded.size(); ++offset) {
        ASSERT_EQ(faded[offset], at(offset)) << offset;
    }
}

TEST(WebPlayer, CountsTheSamplesThatWrapAround)
{
    // A square at three times full scale wraps around at the master volume
    // 255 and stays in range at 20; muted, it is silent.
    const auto song = [](int volume) {
        return "instrument 1 = amplify gain=3 { 0: osc square freq=440 h1=1 { 1: pitch } }\n"
               "pattern 0 rows=4\n00 | A-4 01\norder 0\ntempo 125\nvolume " + std::to_string(volume) + "\n";
    };
    const struct {
        int volume;
        bool muted;
        bool wraps;
    } cases[] = {{255, false, true}, {20, false, false}, {255, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << (c.muted ? ", muted" : ""));
        WebPlayer player;
        ChannelMix mix;
        mix.setMuted(0, c.muted);
        player.setChannels(mix, false);
        ASSERT_TRUE(load(player, song(c.volume))) << player.error();
        EXPECT_EQ(player.wrapped(), 0u);  // nothing rendered yet
        wholeSong(player);
        if (c.wraps) {
            EXPECT_GT(player.wrapped(), 0u);
            EXPECT_LT(player.wrapped(), player.totalSamples());
        } else {
            EXPECT_EQ(player.wrapped(), 0u);
        }
    }
}
