// Bytes as a song block, dumped as `vornel dump` does: the text compiles
// back to the same records, and so to a block that reads as the same song.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "song/song_text.h"
#include "song/song_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SongRecords records;
    if (!decodeBlock(data, static_cast<std::uint32_t>(size), records)) {
        return 0;
    }
    const std::string text = writeSongText(records);
    SongRecords compiled;
    TextError error;
    FUZZ_REQUIRE(parseSongText(text, compiled, error));
    FUZZ_REQUIRE(compiled == records);

    // Compiling the dump and dumping again changes nothing.
    const std::vector<std::uint8_t> block = encodeBlock(compiled);
    SongRecords again;
    FUZZ_REQUIRE(decodeBlock(block.data(), static_cast<std::uint32_t>(block.size()), again));
    FUZZ_REQUIRE(again == records);
    FUZZ_REQUIRE(writeSongText(again) == text);
    return 0;
}
