// A long song streamed through the library in small pieces keeps to the
// memory of its window, whatever its length: about an hour of sound, whose
// whole song would take a gigabyte and more, is rendered through while the
// process's resident memory is watched; after its first quarter (a song of
// 16 minutes) it grows no more. (Not under the sanitizers, whose
// allocators keep memory their own way.)

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/block_from_text.h"
#include "vornel/vornel.h"

namespace {

// The process's resident memory in kB, from /proc/self/status.
long residentKilobytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kilobytes = std::strtol(line + 6, nullptr, 10);
        }
    }
    std::fclose(status);
    return kilobytes;
}

}  // namespace

TEST(VornelLibraryLongSong, StreamedItKeepsItsMemoryWhateverItsLength)
{
    if (residentKilobytes() < 0) {
        GTEST_SKIP() << "no /proc/self/status here";
    }
    // Tempo 1: 661500 samples a row, 64 rows a pattern (16 minutes), played
    // four times; a note at the start of each, cut a row later.
    const auto block = blockFromText(R"(
instrument 1 = amplify gain=0.3 {
  0: adsr attack=100 decay=2000 sustain=0.5 release=3000 {
    0: osc saw freq=440 h1=1 h2=0.5 { 1: pitch }
  }
}
pattern 0 rows=64
00 | C-4 01
01 | ===
order 0 0 0 0
tempo 1
volume 200
)");
    const long before = residentKilobytes();
    vornel_song* song = vornel_open(block.data(), block.size(), nullptr, nullptr, 0);
    ASSERT_NE(song, nullptr);
    const std::uint32_t length = vornel_length(song);
    ASSERT_EQ(length, 4u * 64u * 661500u);
    const double wholeSongMegabytes = 6.0 * length / 1e6;
    std::vector<std::int16_t> samples(4096);
    std::uint64_t done = 0;
    long highest = before;
    long highestInFirstQuarter = before;
    for (std::uint32_t call = 0;; ++call) {
        const ptrdiff_t got = vornel_render(song, samples.data(), samples.size());
        ASSERT_GE(got, 0);
        if (got == 0) {
            break;
        }
        done += static_cast<std::uint64_t>(got);
        if (call % 512 == 0) {
            highest = std::max(highest, residentKilobytes());
            if (done <= length / 4) {
                highestInFirstQuarter = highest;
            }
        }
    }
    EXPECT_EQ(done, length);
    const double grownMegabytes = (highest - before) / 1024.0;
    const double laterMegabytes = (highest - highestInFirstQuarter) / 1024.0;
    std::printf("a song of %u samples (%.0f minutes; its whole-song buffers would take %.0f MB) streamed in "
                "pieces of 4096: resident memory grew by %.1f MB at most, %.1f MB of it after the first quarter\n",
                length, length / 44100.0 / 60.0, wholeSongMegabytes, grownMegabytes, laterMegabytes);
    EXPECT_LT(grownMegabytes, 64.0);
    EXPECT_LT(laterMegabytes, 2.0) << "the memory grows with the song's length";
    vornel_close(song);
}
