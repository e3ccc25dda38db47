// Bytes as a song text: a text that parses is written back and parsed
// again, and gives the same records; a text that does not parse is refused
// with a position inside it and a one-line message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "song/song_text.h"
#include "song/song_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SongRecords records;
    TextError error;
    if (!parseSongText(text, records, error)) {
        FUZZ_REQUIRE(error.line >= 1 && error.column >= 1);
        // One short line, with nothing in it that a terminal would act on.
        FUZZ_REQUIRE(!error.message.empty() && error.message.size() <= 300);
        for (char c : error.message) {
            FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        }
        return 0;
    }
    FUZZ_REQUIRE(records.instruments.size() <= 255 && records.patterns.size() <= 255 && records.order.size() <= 255);

    const std::string written = writeSongText(records);
    SongRecords again;
    FUZZ_REQUIRE(parseSongText(written, again, error));
    FUZZ_REQUIRE(again == records);
    FUZZ_REQUIRE(writeSongText(again) == written);

    // The block the text compiles to decodes to the same records.
    const std::vector<std::uint8_t> block = encodeBlock(records);
    SongRecords decoded;
    FUZZ_REQUIRE(decodeBlock(block.data(), static_cast<std::uint32_t>(block.size()), decoded));
    FUZZ_REQUIRE(decoded == records);
    return 0;
}
