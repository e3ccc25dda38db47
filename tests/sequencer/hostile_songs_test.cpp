// Whatever a song block holds, reading it either refuses it or gives a song;
// a song that meets the limits renders without a fault (the sanitizer build
// runs this too). The blocks here are a small song with every node kind and
// every effect, mutated at random from a fixed seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_limits.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/seed_song.h"
#include "support/xorshift.h"

namespace {


std::vector<std::uint8_t> seedBlock()
{
    SongRecords records;
    TextError error;
    if (!parseSongText(seedSongText, records, error)) {
        ADD_FAILURE() << error.line << ":" << error.column << ": " << error.message;
        return {};
    }
    return encodeBlock(records);
}

// Renders at most `maxRows` rows, as the players do.
void renderSome(const Song& song, int maxRows)
{
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(song);
    std::vector<std::int16_t> image(output.sampleCount);
    for (int row = 0; row < maxRows && stepRow(sequencer, image.data(), output); ++row) {
    }
}

}  // namespace

TEST(HostileSongs, SeedSongReadsMeetsTheLimitsAndRenders)
{
    const std::vector<std::uint8_t> block = seedBlock();
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    ASSERT_NE(song, nullptr);
    ASSERT_EQ(checkSongLimits(*song), "");
    renderSome(*song, 1000);
}

TEST(HostileSongs, MutatedBlocksAreRefusedOrRenderWithoutFault)
{
    const std::vector<std::uint8_t> seed = seedBlock();
    ASSERT_FALSE(seed.empty());
    Xorshift32 random(2463534242u);  // the same mutations on every run
    int rendered = 0;
    for (int round = 0; round < 800; ++round) {
        std::vector<std::uint8_t> block = seed;
        const std::uint32_t changes = 1 + random.next() % 4;
        for (std::uint32_t c = 0; c < changes; ++c) {
            block[random.next() % block.size()] = static_cast<std::uint8_t>(random.next());
        }
        if (random.next() % 8 == 0) block.resize(random.next() % block.size());

        SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
        const auto song = readSong(reader);
        if (song == nullptr || !checkSongLimits(*song).empty()) continue;
        // Keep the run short: a mutated tempo or order can make a song hours
        // long.
        if (songSampleCount(*song) > 200000u) continue;
        renderSome(*song, 3);
        ++rendered;
    }
    EXPECT_GT(rendered, 50) << "too few mutations were playable to say much";
}
