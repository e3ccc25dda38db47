// The shipped song rendered every way the programs can render it: sample by
// sample (the definition), by blocks on one thread and on two, a row at a
// time and in runs of rows, with every table of vector kernels this machine
// runs. All give the same samples, and those samples are the committed ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/embedded_song.h"
#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "synth/block_kernels.h"
#include "synth/random.h"

namespace {

// FNV-1a over the samples' little-endian bytes. `vornel render --raw` of the
// shipped song has SHA-256 f7cbf28f9f4ccb48a6c76975e027c25826ed16382fca144963d37087eb2935f1
// (tests/tools/render_test.sh checks that one).
constexpr std::uint64_t committedHash = 0x20811389aafa0bfcull;

std::uint64_t hashOf(const std::vector<std::int16_t>& image)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (std::int16_t sample : image) {
        const auto bits = static_cast<std::uint16_t>(sample);
        hash = (hash ^ (bits & 0xFFu)) * 1099511628211ull;
        hash = (hash ^ (bits >> 8)) * 1099511628211ull;
    }
    return hash;
}

// Rows a row step at a time (1), or in runs as the programs render them.
std::vector<std::int16_t> renderShipped(RenderPath path, unsigned threads, std::uint32_t rowsAtOnce = 1)
{
    SongReader reader(embeddedSong, embeddedSongLength);
    const std::unique_ptr<Song> song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    sequencer.setRenderThreads(threads);
    const RenderOutput output = sequencer.start(*song);
    std::vector<std::int16_t> image(output.sampleCount);
    while (stepRows(sequencer, image.data(), output, rowsAtOnce)) {
    }
    return image;
}

// The first sample where two renders differ, for a message that says where.
std::string firstDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    if (a.size() != b.size()) {
        return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return "sample " + std::to_string(i) + ": " + std::to_string(a[i]) + " and " + std::to_string(b[i]);
        }
    }
    return "none";
}

TEST(ShippedSongPaths, SampleBySampleGivesTheCommittedSamples)
{
    EXPECT_EQ(hashOf(renderShipped(RenderPath::samples, 1)), committedHash);
}

// The thread sanitizer's run takes this one alone: two threads, once.
TEST(ShippedSongPaths, TwoThreadsGiveTheCommittedSamples)
{
    EXPECT_EQ(hashOf(renderShipped(RenderPath::blocks, 2)), committedHash);
}

TEST(ShippedSongPaths, BlocksGiveTheSampleBySampleSamplesWithEveryKernelTable)
{
    const std::vector<std::int16_t> reference = renderShipped(RenderPath::samples, 1);
    const BlockKernels& chosen = blockKernels();
    for (const BlockKernels* kernels : runnableBlockKernels()) {
        useBlockKernels(*kernels);
        for (unsigned threads : {1u, 2u}) {
            for (std::uint32_t rowsAtOnce : {1u, 64u}) {
                const std::vector<std::int16_t> image = renderShipped(RenderPath::blocks, threads, rowsAtOnce);
                EXPECT_EQ(image, reference) << kernels->name << " kernels, " << threads << " thread(s), "
                                            << rowsAtOnce << " rows at once: first difference at "
                                            << firstDifference(image, reference);
            }
        }
    }
    useBlockKernels(chosen);
}

}  // namespace
