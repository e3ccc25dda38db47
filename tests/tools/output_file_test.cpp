// An output file replaces the file it names whole, and leaves what the
// name is as it was: a symbolic link stays a link and its target gets the
// content; a file replaced keeps its mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "tools/output_file.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own empty folder under the test temporary folder, with a
// subfolder "elsewhere" that holds link targets.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder's name, so files left by one test never meet
        // another test.
        folder_ = fs::path(::testing::TempDir()) /
                  ("output_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder is wiped before use too, so anything a crashed earlier run left behind cannot
        // change what the checks see.
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "elsewhere");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Binary mode lets an embedded NUL byte through unchanged, and the unnamed stream closes at
    // the end of the statement.
    void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator, so the whole file is read as bytes.
        return {std::istreambuf_iterator<char>(file), {}};
    }
    static mode_t modeOf(const fs::path& path)
    {
        struct stat info{};
        ::stat(path.c_str(), &info);
        // The mask keeps the permission bits with setuid, setgid and sticky and drops the file
        // type, so the value compares directly with what chmod was given. A failed stat leaves the
        // zeroed struct, which gives 0.
        return info.st_mode & 07777;
    }
    // The files of a folder whose names start with a dot: temporaries left.
    static int hiddenFiles(const fs::path& folder)
    {
        int count = 0;
        for (const auto& item : fs::directory_iterator(folder)) {
            // directory_iterator skips "." and "..", so only real entries are counted.
            count += item.path().filename().string().front() == '.' ? 1 : 0;
        }
        return count;
    }

    fs::path folder_;
};

TEST_F(OutputFileTest, ASymbolicLinkStaysAndItsTargetGetsTheContent)
{
    const fs::path target = folder_ / "elsewhere" / "song.bin";
    const struct {
        const char* name;
        fs::path link;
        fs::path pointsAt;  // what the link holds
        // When false, the target is removed before writing, so the link points at no file.
        bool targetExists;
    } cases[] = {
        {"absolute link", folder_ / "absolute.bin", target, true},
        {"relative link", folder_ / "relative.bin", fs::path("elsewhere") / "song.bin", true},
        {"link to a link", folder_ / "chain.bin", folder_ / "absolute.bin", true},
        {"link to no file yet", folder_ / "dangling.bin", target, false},
    };
    // Made before the loop because the "link to a link" case points at it; the first case then
    // finds it already in place.
    fs::create_symlink(target, folder_ / "absolute.bin");
    for (const auto& c : cases) {
        // Each case starts either from "old" in the target or from no target at all.
        fs::remove(target);
        if (c.targetExists) {
            write(target, "old");
        }
        // Links already made, such as absolute.bin, are kept as they are.
        if (!fs::is_symlink(c.link)) {
            fs::create_symlink(c.pointsAt, c.link);
        }
        std::string error;
        // The length 11 is given because the string holds a NUL; built from the literal alone, it
        // would end after "new".
        ASSERT_TRUE(writeOutputFile(c.link.string(), std::string("new\0content", 11), error)) << c.name << ": " << error;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.name;
        // The link must still hold the same path, so a relative link stays relative.
        EXPECT_EQ(fs::read_symlink(c.link), c.pointsAt) << c.name;
        EXPECT_EQ(read(target), std::string("new\0content", 11)) << c.name;
        EXPECT_EQ(hiddenFiles(folder_), 0) << c.name;
        EXPECT_EQ(hiddenFiles(folder_ / "elsewhere"), 0) << c.name;
    }
}

TEST_F(OutputFileTest, AFileReplacedKeepsItsModeAndANewOneGetsWhatTheUmaskLeaves)
{
    // 0444 is read-only, yet the write must still succeed and the mode must come back unchanged.
    for (const mode_t mode : {0640, 0755, 0600, 0444}) {
        // to_string gives the mode in decimal, so 0640 becomes "416"; it only has to make the file
        // names differ.
        const fs::path path = folder_ / ("mode-" + std::to_string(mode) + ".wav");
        write(path, "old");
        ::chmod(path.c_str(), mode);
        std::string error;
        ASSERT_TRUE(writeOutputFile(path.string(), "new", error)) << error;
        EXPECT_EQ(read(path), "new");
        // std::oct makes a failure print the mode in octal.
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
    }
    // umask returns the mask it replaces, which is put back below. With 027, a new file is
    // expected to get 0666 less 027, which is 0640.
    const mode_t mask = ::umask(027);
    const fs::path fresh = folder_ / "fresh.wav";
    std::string error;
    // EXPECT rather than ASSERT, because a failed ASSERT would return before the mask is put back.
    EXPECT_TRUE(writeOutputFile(fresh.string(), "new", error)) << error;
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), mode_t{0640});
}

TEST_F(OutputFileTest, TheTargetOfALinkKeepsItsMode)
{
    const fs::path target = folder_ / "elsewhere" / "run.sh";
    write(target, "old");
    ::chmod(target.c_str(), 0750);
    fs::create_symlink(target, folder_ / "run.sh");
    std::string error;
    ASSERT_TRUE(writeOutputFile((folder_ / "run.sh").string(), "new", error)) << error;
    EXPECT_EQ(modeOf(target), mode_t{0750});
    EXPECT_EQ(read(target), "new");
}

TEST_F(OutputFileTest, ALoopOfLinksIsRefusedWithoutLeavingAFile)
{
    // a and b point at each other, so neither name leads to a file and the write must fail.
    fs::create_symlink(folder_ / "b", folder_ / "a");
    fs::create_symlink(folder_ / "a", folder_ / "b");
    std::string error;
    EXPECT_FALSE(writeOutputFile((folder_ / "a").string(), "new", error));
    // rfind from position 0 matches only a prefix, so the message must start with the path and ":
    // ".
    EXPECT_EQ(error.rfind((folder_ / "a").string() + ": ", 0), 0u) << error;
    // a must still be a link and must not have been replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(folder_ / "a"));
    EXPECT_EQ(hiddenFiles(folder_), 0);
}

}  // namespace
