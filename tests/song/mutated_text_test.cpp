// A song text with any typing mistake is either read or refused with a
// position inside the text; the parser never faults (the sanitizer build
// runs this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "song/song_text.h"
#include "support/seed_song.h"

namespace {

// xorshift32: the same mutations on every run.
std::uint32_t nextRandom(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::size_t lineCount(const std::string& text)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(MutatedSongText, IsReadOrRefusedWithAPositionInsideTheText)
{
    const std::string seed(seedSongText);
    const std::string alphabet = " \n\t{}=:|#.-^$0123456789abcdefxyzACEGHJPQSV";
    std::uint32_t state = 2463534242u;
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        const std::uint32_t changes = 1 + nextRandom(state) % 3;
        for (std::uint32_t c = 0; c < changes && !text.empty(); ++c) {
            const std::size_t at = nextRandom(state) % text.size();
            switch (nextRandom(state) % 3) {
            case 0: text[at] = alphabet[nextRandom(state) % alphabet.size()]; break;
            case 1: text.erase(at, 1 + nextRandom(state) % 4); break;
            default: text.insert(at, 1, alphabet[nextRandom(state) % alphabet.size()]); break;
            }
        }
        SongRecords records;
        TextError error;
        if (parseSongText(text, records, error)) continue;
        ++refused;
        SCOPED_TRACE(text);
        EXPECT_GE(error.line, 1u);
        EXPECT_LE(error.line, lineCount(text));
        EXPECT_GE(error.column, 1u);
        EXPECT_FALSE(error.message.empty());
    }
    EXPECT_GT(refused, 1000);
}
