// A command never writes over the song it reads, under any name, nor a
// block or a sound over a file that holds text, unless forced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tools/output_guard.h"

namespace {

namespace fs = std::filesystem;

// Fixture with a folder per test holding a song text, a song block, the start of a WAV file, an
// empty file and a text that is not a song.
class OutputGuard : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::path(::testing::TempDir()) /
                  ("output_guard_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "sub");
        write("song.txt", "pattern 0 rows=1\norder 0\ntempo 1\nvolume 1\n");
        // The length is given because the bytes hold NULs, where a literal alone would be cut
        // short.
        write("song.bin", std::string("\x00\x01\x01\x00\x01\x00\x64\x00\x50", 9));
        // Also 16 bytes with NULs inside, so the length is given here as well.
        write("sound.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
        // Empty, so a song block may be written over it, as the second test expects.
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
        // error is read only when the guard refuses.
        return mayWriteOutput(out, input, written, force, error) ? "" : error;
    }

    fs::path folder_;
};

// Standard input or output (`standard`) on another file descriptor while
// it lives; nothing may print in the meantime.
class Redirected {
public:
    // The original descriptor is duplicated before dup2 replaces it, so the destructor can put it
    // back.
    Redirected(int standard, int to) : standard_(standard), saved_(::dup(standard))
    {
        // Every C stream is flushed first, so whatever was already buffered goes where it was
        // meant to and not to the new descriptor.
        std::fflush(nullptr);
        ::dup2(to, standard_);
    }
    ~Redirected()
    {
        // Flushed again so anything buffered while redirected lands on the redirected descriptor;
        // then the original comes back and its saved copy is closed.
        std::fflush(nullptr);
        ::dup2(saved_, standard_);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor twice.
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

private:
    int standard_;
    int saved_;
};

TEST_F(OutputGuard, RefusesTheInputItselfUnderEveryNameAndForEveryOutput)
{
    // A hard link is the same file under a second name; the symbolic link in sub is another way to
    // name the same file.
    fs::create_hard_link(folder_ / "song.txt", folder_ / "hard-link.txt");
    // The link lives in sub, so its name differs from the input's in both folder and file name.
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
        // Every kind of output is refused, so the guard against overwriting the input does not
        // depend on what is written.
        for (Written written : {Written::songText, Written::songBlock, Written::wavFile, Written::rawSamples}) {
            const std::string message = refusal(same.out, same.input, written);
            // The message says why the output was refused.
            EXPECT_NE(message.find("is the song being read"), std::string::npos) << same.out << ": " << message;
            // The message also names the option that overrides the refusal.
            EXPECT_NE(message.find("--force"), std::string::npos) << message;
            // The same call with force set must pass.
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
        // A refused case must also start with the output's path and pass when forced.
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
        // An empty `refused` means the case is allowed.
        if (*c.refused == '\0') {
            EXPECT_EQ(message, "") << c.out;
        } else {
            EXPECT_NE(message.find(c.refused), std::string::npos) << c.out << ": " << message;
            // The message starts with the output's path followed by ": ".
            EXPECT_EQ(message.rfind(path(c.out) + ": ", 0), 0u) << message;
            EXPECT_EQ(refusal(path(c.out), input, c.written, true), "") << c.out << " with --force";
        }
    }
}

TEST_F(OutputGuard, StandardInputAndOutputAreNoFileOnATerminalOrPipe)
{
    // A pipe: its two ends are one file to the system, yet neither is a song file.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pseudo-terminal; O_NOCTTY keeps it from becoming the test process's controlling terminal.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // grantpt and unlockpt must succeed before the other side can be opened through ptsname.
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // The terminal side serves as both standard input and standard output in the second case.
    const int terminalSide = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminalSide, 0);
    const struct {
        const char* name;
        int input;  // what standard input reads
        int output;  // what standard output writes
    } cases[] = {
        {"pipes", pipeEnds[0], pipeEnds[1]},
        {"a terminal", terminalSide, terminalSide},
    };
    for (const auto& c : cases) {
        std::string intoStandardOutput;
        std::string fromStandardInput;
        std::string throughBoth;
        {
            const Redirected input(STDIN_FILENO, c.input);
            const Redirected output(STDOUT_FILENO, c.output);
            // Output "-" is standard output, here the write end of a pipe or the terminal.
            intoStandardOutput = refusal("-", path("song.txt"), Written::songBlock);
            // Input "-" is standard input, which is not the file being written.
            fromStandardInput = refusal(path("sound.wav"), "-", Written::wavFile);
            // Both ends of one pipe, or one terminal, are one file to the
            // system, yet no song file.
            throughBoth = refusal("-", "-", Written::songText);
        }
        EXPECT_EQ(intoStandardOutput, "") << c.name;
        EXPECT_EQ(fromStandardInput, "") << c.name;
        EXPECT_EQ(throughBoth, "") << c.name;
    }
    // All four descriptors are closed only after both cases are done, since each case uses some of
    // them.
    for (int end : {pipeEnds[0], pipeEnds[1], terminal, terminalSide}) {
        ::close(end);
    }
}

TEST_F(OutputGuard, StandardInputAndOutputOnTheSongsFileAreTheSongItself)
{
    // `vornel dump - > song.txt < song.txt`, and the same through a file
    // that is another: only the song's own file is refused.
    const int song = ::open(path("song.bin").c_str(), O_RDWR);
    const int other = ::open(path("sound.wav").c_str(), O_RDWR);
    ASSERT_GE(song, 0);
    ASSERT_GE(other, 0);
    std::string sameOutput;
    std::string sameInput;
    std::string otherOutput;
    {
        const Redirected input(STDIN_FILENO, song);
        const Redirected output(STDOUT_FILENO, song);
        // Standard output is song.bin's file while song.bin is being read, so the refusal must
        // name standard output.
        sameOutput = refusal("-", path("song.bin"), Written::songText);
        // Standard input is song.bin's file and the output names song.bin, so both name the same
        // file.
        sameInput = refusal(path("song.bin"), "-", Written::songText);
    }
    {
        // Only standard output is moved, onto a file that is not the song, so the write is
        // allowed.
        const Redirected output(STDOUT_FILENO, other);
        otherOutput = refusal("-", path("song.bin"), Written::wavFile);
    }
    EXPECT_NE(sameOutput.find("standard output: is the song being read"), std::string::npos) << sameOutput;
    EXPECT_NE(sameInput.find("is the song being read"), std::string::npos) << sameInput;
    EXPECT_EQ(otherOutput, "");
    ::close(song);
    ::close(other);
}

}  // namespace
