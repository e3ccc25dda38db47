// The song text in JSON for the page's editor: names written with control
// characters and letters beyond ASCII come out as JSON strings that give
// them back exactly.

#include "web/song_text_json.h"

#include <gtest/gtest.h>

#include <string>

TEST(SongTextJson, AnInstrumentsNameKeepsItsTabsAndLettersBeyondAscii)
{
    const std::string text =
        "instrument 1 = pitch  # Bass\tüber \"alles\"\x01\n"
        "pattern 0 rows=1\norder 0\ntempo 125\nvolume 255\n";
    SongRecords records;
    const std::string json = songTextJson(text, records);
    ASSERT_EQ(json.rfind("{\"ok\":true", 0), 0u) << json;
    EXPECT_NE(json.find(R"("name":"Bass\tüber \"alles\"\u0001")"), std::string::npos) << json;
}
