// A song text with any typing mistake is either read or refused with a
// position inside the text; the parser never faults (the sanitizer build
// runs this too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "song/song_text.h"
#include "support/seed_song.h"
#include "support/xorshift.h"

namespace {

std::size_t lineCount(const std::string& text)
{
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(MutatedSongText, IsReadOrRefusedWithAPositionInsideTheText)
{
    const std::string seed(seedSongText);
    const std::string alphabet = " \n\t{}=:|#.-^$0123456789abcdefxyzACEGHJPQSV";
    Xorshift32 random(2463534242u);  // the same mutations on every run
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        const std::uint32_t changes = 1 + random.next() % 3;
        for (std::uint32_t c = 0; c < changes && !text.empty(); ++c) {
            const std::size_t at = random.next() % text.size();
            switch (random.next() % 3) {
            case 0: text[at] = alphabet[random.next() % alphabet.size()]; break;
            case 1: text.erase(at, 1 + random.next() % 4); break;
            default: text.insert(at, 1, alphabet[random.next() % alphabet.size()]); break;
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
