// Rendering by blocks gives the samples of rendering sample by sample, on
// random songs with every node kind, effect and note event, odd parameters
// included, with every table of kernels this machine runs.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counting_node.h"
#include "sequencer/sequencer.h"
#include "support/random_song.h"
#include "support/xorshift.h"
#include "synth/block_kernels.h"
#include "synth/random.h"

namespace {

struct Rendered {
    std::vector<std::int16_t> pcm;
    std::vector<float> mix;
};

Rendered render(const Song& song, RenderPath path, const std::vector<int>& muted = {}, unsigned threads = 1)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    sequencer.setRenderThreads(threads);
    const RenderOutput output = sequencer.start(song);
    for (int channel : muted) {
        sequencer.setMuted(channel, true);
    }
    Rendered rendered;
    rendered.pcm.resize(output.sampleCount);
    while (stepRow(sequencer, rendered.pcm.data(), output)) {
    }
    rendered.mix.assign(sequencer.mixBuffer.begin(), sequencer.mixBuffer.end());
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

TEST(BlockRendering, NoiseAtHugeAmplitudesSoundsAsSampleBySample)
{
    // Amplitudes at which few draws pass: the drawer scans or jumps ahead.
    const float amplitudes[] = {3e5f, 1e30f};
    for (std::uint32_t seed = 5000; seed < 5016; ++seed) {
        random_song::Options options;
        options.loudestNoise = amplitudes[seed % 2];
        options.fastTempos = true;
        const auto song = random_song::randomSong(seed, options);
        expectSameSound(render(*song, RenderPath::samples), render(*song, RenderPath::blocks),
                        "seed " + std::to_string(seed));
    }
}

TEST_F(KernelTable, EveryTableSoundsTheSame)
{
    for (const BlockKernels* kernels : runnableBlockKernels()) {
        useBlockKernels(*kernels);
        for (std::uint32_t seed = 2000; seed < 2060; ++seed) {
            const auto song = random_song::randomSong(seed);
            expectSameSound(render(*song, RenderPath::samples), render(*song, RenderPath::blocks),
                            std::string(kernels->name) + " seed " + std::to_string(seed));
        }
    }
}

namespace {

// Trees of the sizes a song file may hold: a sum of hundreds of
// oscillators asks for working memory of many megabytes per block, a tree of
// thousands of nodes for thousands of small pieces, and a chain 64 levels
// deep nests as deep as the evaluation ever goes. Each song with its name.
template <typename Check>
void forEachShapedSong(Check check)
{
    const random_song::Shape shapes[] = {random_song::Shape::wide, random_song::Shape::deep,
                                         random_song::Shape::huge};
    for (random_song::Shape shape : shapes) {
        for (std::uint32_t seed = 6000; seed < 6004; ++seed) {
            random_song::Options options;
            options.shape = shape;
            check(*random_song::randomSong(seed, options),
                  "shape " + std::to_string(static_cast<int>(shape)) + " seed " + std::to_string(seed));
        }
    }
}

}  // namespace

TEST_F(KernelTable, WideDeepAndHugeTreesSoundAsSampleBySample)
{
    forEachShapedSong([](const Song& song, const std::string& name) {
        const Rendered expected = render(song, RenderPath::samples);
        for (const BlockKernels* kernels : runnableBlockKernels()) {
            useBlockKernels(*kernels);
            expectSameSound(expected, render(song, RenderPath::blocks), std::string(kernels->name) + " " + name);
        }
    });
}

// The thread sanitizer's run takes this one (and not the one above, whose
// tables it need not repeat).
TEST(BlockRendering, WideDeepAndHugeTreesOnTwoThreadsSoundAsSampleBySample)
{
    forEachShapedSong([](const Song& song, const std::string& name) {
        expectSameSound(render(song, RenderPath::samples), render(song, RenderPath::blocks, {}, 2), name);
    });
}

TEST_F(KernelTable, AnOscillatorOneStepShortOfAFullTurnWrapsToZero)
{
    // The first step of harmonic 1 takes the phase exactly onto the full
    // turn, where it wraps to 0; a phase left at the turn would sound
    // sin(T), a hair off 0, loud here.
    using namespace build;
    const float shortOfTurn = std::nextafter(6.283185f, 0.0f);
    auto song = SongBuilder()
                    .tempo(861)
                    .instrument(osc(TypeCode::sine).base(0.003f).phase(shortOfTurn).harmonic(1, 20000.0f))
                    .instrument(osc(TypeCode::sine).base(0.003f).phase(shortOfTurn).harmonic(1, 20000.0f).in(1, pitch()))
                    .pattern(2)
                    .at(0, 0, cell(57, 1))
                    .at(0, 1, cell(57, 2))
                    .at(1, 2, cell(45, 1))
                    .build();
    const Rendered expected = render(*song, RenderPath::samples);
    for (const BlockKernels* kernels : runnableBlockKernels()) {
        useBlockKernels(*kernels);
        expectSameSound(expected, render(*song, RenderPath::blocks), kernels->name);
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

// Renders with change(sequencer, row) called before every row, to mute,
// open or fade channels while the song plays.
template <class Change>
Rendered renderChanging(const Song& song, RenderPath path, unsigned threads, Change change)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    sequencer.setRenderThreads(threads);
    const RenderOutput output = sequencer.start(song);
    Rendered rendered;
    rendered.pcm.resize(output.sampleCount);
    int row = 0;
    do {
        change(sequencer, row++);
    } while (stepRow(sequencer, rendered.pcm.data(), output));
    rendered.mix.assign(sequencer.mixBuffer.begin(), sequencer.mixBuffer.end());
    return rendered;
}

// Renders with channel `toggled` muted on every other row, at once (exact).
Rendered renderToggling(const Song& song, RenderPath path, int toggled)
{
    return renderChanging(song, path, 1, [toggled](Sequencer& sequencer, int row) {
        sequencer.setMuted(toggled, row % 2 == 0);
    });
}

TEST(BlockRendering, ChannelsMutedOnAndOffSoundAsSampleBySample)
{
    // A muted channel's trees only move their state on; when it opens
    // again, it sounds as if it had played all along.
    for (std::uint32_t seed = 3100; seed < 3140; ++seed) {
        const auto song = random_song::randomSong(seed);
        const int toggled = static_cast<int>(seed % 8);
        expectSameSound(renderToggling(*song, RenderPath::samples, toggled),
                        renderToggling(*song, RenderPath::blocks, toggled), "seed " + std::to_string(seed));
    }
}

TEST(BlockRendering, LiveMuteFadesSoundAsSampleBySample)
{
    // As vornel play mutes a channel on a key: the channel fades out or in
    // over a few milliseconds from a row's start. Rows both shorter and
    // longer than a fade, so that a fade turns back halfway or ends within
    // a row; now and then a second channel fades too.
    for (std::uint32_t seed = 3200; seed < 3260; ++seed) {
        const auto song = random_song::randomSong(seed);
        const int faded = static_cast<int>(seed % 8);
        const int second = static_cast<int>((seed / 8 + 3) % 8);
        auto fades = [seed, faded, second](Sequencer& sequencer, int row) {
            Xorshift32 random(seed * 7919u + static_cast<std::uint32_t>(row) + 1u);
            if (random.chance(70)) {
                sequencer.fadeMuted(faded, !sequencer.isMuted(faded));
            }
            if (random.chance(20)) {
                sequencer.fadeMuted(second, !sequencer.isMuted(second));
            }
        };
        const Rendered expected = renderChanging(*song, RenderPath::samples, 1, fades);
        for (unsigned threads : {1u, 2u}) {
            expectSameSound(expected, renderChanging(*song, RenderPath::blocks, threads, fades),
                            "seed " + std::to_string(seed) + " threads " + std::to_string(threads));
        }
    }
}

TEST(BlockRendering, TwoThreadsSoundAsOne)
{
    for (std::uint32_t seed = 4000; seed < 4100; ++seed) {
        const auto song = random_song::randomSong(seed);
        const std::vector<int> muted = seed % 3 == 0 ? std::vector<int>{static_cast<int>(seed % 8)} : std::vector<int>{};
        expectSameSound(render(*song, RenderPath::samples, muted), render(*song, RenderPath::blocks, muted, 2),
                        "seed " + std::to_string(seed));
    }
}

TEST(BlockRendering, AChannelWithMoreNoiseThanCanBeDrawnAheadSoundsTheSame)
{
    // Seven noise nodes at tempo 1: a row's noise for the note and its
    // release voice is more than a row may draw ahead, so the channel goes
    // sample by sample while the others render by blocks.
    using namespace build;
    auto noisy = []() -> InstrumentTree {
        return sum(0.1f)
            .in(0, noise(0.5f))
            .in(1, noise(0.7f))
            .in(2, noise(0.2f))
            .in(3, sum(1.0f).in(0, noise(0.9f)).in(1, noise(0.3f)).in(2, noise(1.5f)).in(3, noise(0.4f)));
    };
    auto song = SongBuilder()
                    .tempo(1)
                    .instrument(noisy())
                    .instrument(osc(TypeCode::saw).base(220).harmonic(1, 0.5f).in(1, pitch()))
                    .pattern(1)
                    .at(0, 0, cell(57, 1))
                    .at(0, 1, cell(60, 2))
                    .build();
    expectSameSound(render(*song, RenderPath::samples), render(*song, RenderPath::blocks), "tempo 1");
}

namespace {

// Renders the song `run` rows at a time, as the players and `vornel render`
// do; before each run, channel `toggled` (unless -1) is muted or opened in
// turn, fading when `fading`, else at once.
Rendered renderInRuns(const Song& song, RenderPath path, std::uint32_t run, unsigned threads, int toggled = -1,
                      bool fading = false)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = path;
    sequencer.setRenderThreads(threads);
    const RenderOutput output = sequencer.start(song);
    Rendered rendered;
    rendered.pcm.resize(output.sampleCount);
    bool muted = false;
    do {
        if (toggled >= 0) {
            muted = !muted;
            if (fading) {
                sequencer.fadeMuted(toggled, muted);
            } else {
                sequencer.setMuted(toggled, muted);
            }
        }
    } while (stepRows(sequencer, rendered.pcm.data(), output, run));
    EXPECT_EQ(sequencer.copyPosition, output.sampleCount);
    rendered.mix.assign(sequencer.mixBuffer.begin(), sequencer.mixBuffer.end());
    return rendered;
}

}  // namespace

TEST(BlockRendering, RowsInRunsSoundAsSampleBySample)
{
    // Rows planned ahead of their audio, on one thread and on two, with
    // mutes that change between runs.
    const std::uint32_t runs[] = {2, 3, 7, 1000};
    for (std::uint32_t seed = 6000; seed < 6048; ++seed) {
        const auto song = random_song::randomSong(seed);
        const std::uint32_t run = runs[seed % 4];
        const int toggled = seed % 3 == 0 ? -1 : static_cast<int>(seed % 8);
        const bool fading = seed % 3 == 2;
        const Rendered expected = renderInRuns(*song, RenderPath::samples, run, 1, toggled, fading);
        for (unsigned threads : {1u, 2u}) {
            expectSameSound(expected, renderInRuns(*song, RenderPath::blocks, run, threads, toggled, fading),
                            "seed " + std::to_string(seed) + ", runs of " + std::to_string(run) + ", " +
                                std::to_string(threads) + " threads");
        }
    }
}

TEST(BlockRendering, RowsThatCannotBePlannedAheadInARunSoundTheSame)
{
    // A probe, which renders sample by sample only, starts and ends in the
    // middle of runs, while retriggering arpeggios and a fading release play
    // on the other channels: the rows around it are planned ahead, its own
    // rows rendered one at a time.
    using namespace build;
    auto song = SongBuilder()
                    .tempo(900)
                    .instrument(amplify(0.5f, osc(TypeCode::saw).base(220).harmonic(1, 0.5f).harmonic(3, 0.2f).in(1, pitch())))
                    .instrument(new CountingNode(0.25f))
                    .instrument(sum(0.3f).in(0, noise(0.8f)).in(1, osc(TypeCode::sine).base(440).harmonic(2, 1.0f).in(1, pitch())))
                    .pattern(24)
                    .at(0, 0, cell(57, 1).fx('J', 0x37))
                    .at(0, 2, cell(45, 3).fx('Q', 0x01))
                    .at(1, 3, cell(50, 1).fx('J', 0x47))
                    .at(5, 1, cell(60, 2))
                    .at(9, 1, noteCut())
                    .at(11, 0, cell(62, 3).fx('Q', 0x02))
                    // The probe leaves the release voice at row 13.
                    .at(12, 1, cell(57, 1))
                    .at(13, 1, cell(59, 1).fx('J', 0x37))
                    .at(16, 2, noteCut())
                    .at(18, 1, cell(64, 2))
                    .at(19, 1, noteOff())
                    .at(20, 3, cell(57, 3))
                    .build();
    const Rendered expected = renderInRuns(*song, RenderPath::samples, 1, 1);
    for (std::uint32_t run : {1u, 4u, 24u}) {
        for (unsigned threads : {1u, 2u}) {
            expectSameSound(expected, renderInRuns(*song, RenderPath::blocks, run, threads),
                            "runs of " + std::to_string(run) + ", " + std::to_string(threads) + " threads");
        }
    }
}
