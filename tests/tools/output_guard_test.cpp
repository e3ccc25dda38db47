// A command never writes over the song it reads, under any name, nor a
// block or a sound over a file that holds text, unless forced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/output_guard.h"

namespace {

namespace fs = std::filesystem;

class OutputGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(::testing::TempDir()) /
                  ("output_guard_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "sub");
        write("song.txt", "pattern 0 rows=1\norder 0\ntempo 1\nvolume 1\n");
        write("song.bin", std::string("\x00\x01\x01\x00\x01\x00\x64\x00\x50", 9));
        write("sound.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
        write("empty.txt", "");
        write("notes.md", "# A text, not a song\n");
    }
    void TearDown() override { fs::remove_all(folder_); }

    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // The refusal's message, or "" when the output may be written.
    std::string refusal(const std::string& out, const std::string& input, Written written, bool force = false)
    {
        std::string error;
        return mayWriteOutput(out, input, written, force, error) ? "" : error;
    }

    fs::path folder_;
};

TEST_F(OutputGuard, RefusesTheInputItselfUnderEveryNameAndForEveryOutput)
{
    fs::create_hard_link(folder_ / "song.txt", folder_ / "hard-link.txt");
    fs::create_symlink(folder_ / "song.bin", folder_ / "sub" / "symlink.bin");
    const struct {
        std::string input;
        std::string out;
    } sameFiles[] = {
        {path("song.txt"), path("song.txt")},
        {path("song.txt"), path("sub/../song.txt")},
        {path("song.txt"), path("hard-link.txt")},
        {path("song.bin"), path("sub/symlink.bin")},
        {path("song.bin"), path("./song.bin")},
    };
    for (const auto& same : sameFiles) {
        for (Written written : {Written::songText, Written::songBlock, Written::wavFile, Written::rawSamples}) {
            const std::string message = refusal(same.out, same.input, written);
            EXPECT_NE(message.find("is the song being read"), std::string::npos) << same.out << ": " << message;
            EXPECT_NE(message.find("--force"), std::string::npos) << message;
            EXPECT_EQ(refusal(same.out, same.input, written, true), "") << same.out << " with --force";
        }
    }
}

TEST_F(OutputGuard, KeepsTextFromBlocksAndSoundsButLetsATextReplaceIt)
{
    const std::string input = path("song.bin");
    const struct {
        std::string out;
        Written written;
        const char* refused;  // part of the message, or "" when allowed
    } cases[] = {
        {"song.txt", Written::songBlock, "holds text (a song text?); not writing a song block over it"},
        {"song.txt", Written::wavFile, "not writing a WAV file"},
        {"notes.md", Written::rawSamples, "not writing raw samples"},
        {"song.txt", Written::songText, ""},  // dump over a text
        {"sound.wav", Written::wavFile, ""},
        {"sound.wav", Written::songBlock, ""},
        {"empty.txt", Written::songBlock, ""},
        {"missing.wav", Written::wavFile, ""},
        {"sub", Written::wavFile, ""},  // a folder: the writing itself says what is wrong
    };
    for (const auto& c : cases) {
        const std::string message = refusal(path(c.out), input, c.written);
        if (*c.refused == '\0') {
            EXPECT_EQ(message, "") << c.out;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.out << ": " << message;
            EXPECT_EQ(message.rfind(path(c.out) + ": ", 0), 0u) << message;
            EXPECT_EQ(refusal(path(c.out), input, c.written, true), "") << c.out << " with --force";
        }
    }
}

TEST_F(OutputGuard, StandardInputAndOutputAreNoFileOnATerminalOrPipe)
{
    EXPECT_EQ(refusal("-", path("song.txt"), Written::songBlock), "");
    EXPECT_EQ(refusal(path("sound.wav"), "-", Written::wavFile), "");
}

}  // namespace
