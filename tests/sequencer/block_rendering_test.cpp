// Rendering by blocks gives the samples of rendering sample by sample, on
// random songs with every node kind, effect and note event, odd parameters
// included, with every table of kernels this machine runs.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sequencer/sequencer.h"
#include "support/random_song.h"
#include "synth/block_kernels.h"
#include "synth/random.h"

namespace {

struct Rendered {
    std::vector<std::int16_t> pcm;
    std::vector<float> mix;
};

Rendered render(const Song& song, RenderPath path, const std::vector<int>& muted = {})
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    const RenderOutput output = sequencer.start(song);
    for (int channel : muted) {
        sequencer.setMuted(channel, true);
    }
    Rendered rendered;
    rendered.pcm.resize(output.sampleCount);
    while (stepRow(sequencer, rendered.pcm.data(), output)) {
    }
    rendered.mix = sequencer.mixBuffer;
    return rendered;
}

// The same samples; the mix values equal as numbers (a zero's sign may
// differ where a silent harmonic was skipped; it never reaches a sample).
void expectSameSound(const Rendered& expected, const Rendered& actual, const std::string& what)
{
    ASSERT_EQ(expected.pcm.size(), actual.pcm.size()) << what;
    for (std::size_t i = 0; i < expected.pcm.size(); ++i) {
        ASSERT_EQ(expected.pcm[i], actual.pcm[i]) << what << ", sample " << i;
        const float a = expected.mix[i];
        const float b = actual.mix[i];
        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << what << ", mix " << i << ": " << a << " " << b;
    }
}

std::vector<const BlockKernels*> kernelTables()
{
    std::vector<const BlockKernels*> tables;
    for (const char* name : {"plain", "generic", "avx2", "avx512"}) {
        if (const BlockKernels* kernels = blockKernelsNamed(name)) {
            tables.push_back(kernels);
        }
    }
    return tables;
}

class KernelTable : public ::testing::Test {
protected:
    void TearDown() override { useBlockKernels(chosen_); }
    const BlockKernels& chosen_ = blockKernels();
};

}  // namespace

TEST(BlockRendering, RandomSongsSoundAsSampleBySample)
{
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        const auto song = random_song::randomSong(seed);
        const Rendered expected = render(*song, RenderPath::samples);
        const Rendered actual = render(*song, RenderPath::blocks);
        expectSameSound(expected, actual, "seed " + std::to_string(seed));
    }
}

TEST(BlockRendering, OrdinarySongsSoundAsSampleBySample)
{
    random_song::Options ordinary;
    ordinary.wild = false;
    for (std::uint32_t seed = 1000; seed < 1100; ++seed) {
        const auto song = random_song::randomSong(seed, ordinary);
        expectSameSound(render(*song, RenderPath::samples), render(*song, RenderPath::blocks),
                        "seed " + std::to_string(seed));
    }
}

TEST_F(KernelTable, EveryTableSoundsTheSame)
{
    for (const BlockKernels* kernels : kernelTables()) {
        useBlockKernels(*kernels);
        for (std::uint32_t seed = 2000; seed < 2060; ++seed) {
            const auto song = random_song::randomSong(seed);
            expectSameSound(render(*song, RenderPath::samples), render(*song, RenderPath::blocks),
                            std::string(kernels->name) + " seed " + std::to_string(seed));
        }
    }
}

TEST(BlockRendering, MutedChannelsSoundAsSampleBySample)
{
    for (std::uint32_t seed = 3000; seed < 3040; ++seed) {
        const auto song = random_song::randomSong(seed);
        const std::vector<int> muted = {static_cast<int>(seed % 8), static_cast<int>((seed / 8) % 8)};
        expectSameSound(render(*song, RenderPath::samples, muted), render(*song, RenderPath::blocks, muted),
                        "seed " + std::to_string(seed));
    }
}
