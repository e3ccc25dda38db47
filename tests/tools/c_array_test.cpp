// vornel compile --format c: the array's name from the output's file name,
// and the song's name kept from closing the comment it stands in. (That the
// header compiles and plays the song is the library's install test.)
#include "tools/c_array.h"

#include <gtest/gtest.h>

TEST(CArray, NamesTheArrayAfterTheOutputFile)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"song.h", "song"},
        {"out/my-song.v2.h", "my_song"},
        {"C:\\songs\\intro tune.h", "intro_tune"},
        {"2nd.h", "_2nd"},
        {".h", "song"},
        {"-", "song"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cArrayName(c.path), c.name) << c.path;
    }
}

TEST(CArray, WritesTheBytesTheLengthAndAClosedComment)
{
    const std::string source = songBlockAsC({0x04, 0xff, 0x00}, "odd*/name\n.txt", "tune");
    EXPECT_NE(source.find("static const unsigned char tune[3] = {\n    0x04, 0xff, 0x00,\n};"), std::string::npos)
        << source;
    EXPECT_NE(source.find("static const unsigned int tune_length = 3;"), std::string::npos) << source;
    // The only */ is the comment's own end.
    EXPECT_EQ(source.find("*/"), source.find("(vornel/vornel.h). */") + 19) << source;
    EXPECT_NE(source.find("odd* /name?.txt"), std::string::npos) << source;
}
