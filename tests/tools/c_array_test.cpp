// vornel compile --format c: the array's name from the output's file name
// or --name, always one a C compiler takes, and the song's name kept from
// closing the comment it stands in. (That the
// header compiles and plays the song is the library's install test.)
#include "tools/c_array.h"

#include <gtest/gtest.h>

TEST(CArray, NamesTheArrayAfterTheOutputFileWithAValidUnreservedName)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"song.h", "vornel_song_song"},
        {"out/my-song.v2.h", "vornel_song_my_song"},
        {"C:\\songs\\intro tune.h", "vornel_song_intro_tune"},
        {"int.h", "vornel_song_int"},
        {"2nd-song.h", "vornel_song_2nd_song"},
        {"_x__y.h", "vornel_song_x_y"},
        {"\xc3\xbc" "ber-" "\xe6\x9b\xb2" ".h", "vornel_song_ber"},
        {".h", "vornel_song_block"},
        {"-", "vornel_song_block"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cArrayName(c.path), c.name) << c.path;
        EXPECT_EQ(cNameProblem(cArrayName(c.path)), "") << c.path;
    }
}

TEST(CArray, RefusesANameThatCIsNotToBeGiven)
{
    const struct {
        const char* name;
        const char* problem;  // part of it; empty for a good name
    } cases[] = {
        {"intro", ""},
        {"Song_2", ""},
        {"vornel_song_intro", ""},
        {"", "empty"},
        {"int", "keyword"},
        {"class", "keyword"},
        {"2nd", "digit"},
        {"my-song", "only the letters"},
        {"\xc3\xbc", "only the letters"},
        {"_song", "reserved"},
        {"a__b", "reserved"},
        {"tune_", "IDENT_length"},
        {"vornel_open", "library's"},
    };
    for (const auto& c : cases) {
        const std::string problem = cNameProblem(c.name);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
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
