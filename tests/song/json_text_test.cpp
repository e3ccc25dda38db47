// JSON strings: what RFC 8259 requires escaped is escaped, the rest (UTF-8
// above all) passes as it is.

#include "song/json_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(JsonText, EscapesQuotesBackslashesAndEveryControlCharacter)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"", R"("")"},
        {"plain bass", R"("plain bass")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {R"(C:\songs)", R"("C:\\songs")"},
        {"tab\there", R"("tab\there")"},
        {"two\nlines\r\n", R"("two\nlines\r\n")"},
        {"\b\f", R"("\b\f")"},
        {std::string("nul\0end", 7), R"("nul\u0000end")"},
        {"\x01\x1b\x1f", R"("\u0001\u001b\u001f")"},
        {" ~\x7f", "\" ~\x7f\""},  // DEL needs no escape
        {"Gänsefüße, 日本, 🎹", "\"Gänsefüße, 日本, 🎹\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.text), c.json) << c.text;
        std::string appended = "[";
        appendJsonString(appended, c.text);
        EXPECT_EQ(appended, "[" + c.json) << c.text;
    }
}
