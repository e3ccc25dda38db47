// Stereo: the gains of the pan angle, and the left and right sides that
// every render path makes from them. The sides are held to the mono output
// where their gains are 0 or 1, and to the sample-by-sample render on every
// other path (blocks, every kernel table, two threads, runs of rows,
// resumed from a point).

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sequencer/pan_gains.h"
#include "sequencer/play_effects.h"
#include "sequencer/sequencer.h"
#include "sequencer/song_cursor.h"
#include "song/song_limits.h"
#include "support/cursor_renders.h"
#include "support/random_song.h"
#include "support/xorshift.h"
#include "synth/block_kernels.h"
#include "synth/random.h"

namespace {

bool sameFloat(float a, float b)
{
    // Equal as numbers (a zero's sign may differ where a silent harmonic was
    // skipped; it never reaches a sample), or both NaN.
    return a == b || (std::isnan(a) && std::isnan(b));
}

struct Side {
    std::vector<std::int16_t> pcm;
    std::vector<float> mix;
};

struct Rendered {
    Side mono;
    Side left;
    Side right;
};

void expectSameSide(const Side& expected, const Side& actual, const std::string& what)
{
    ASSERT_EQ(expected.pcm.size(), actual.pcm.size()) << what;
    for (std::size_t i = 0; i < expected.pcm.size(); ++i) {
        ASSERT_EQ(expected.pcm[i], actual.pcm[i]) << what << ", sample " << i;
        ASSERT_TRUE(sameFloat(expected.mix[i], actual.mix[i]))
            << what << ", mix " << i << ": " << expected.mix[i] << " " << actual.mix[i];
    }
}

void expectSameStereo(const Rendered& expected, const Rendered& actual, const std::string& what)
{
    expectSameSide(expected.mono, actual.mono, what + ", mono");
    expectSameSide(expected.left, actual.left, what + ", left");
    expectSameSide(expected.right, actual.right, what + ", right");
}

struct Way {
    RenderPath path = RenderPath::blocks;
    unsigned threads = 1;
    std::uint32_t rowsAtOnce = 1;  // more: stepRows, the rows' work overlapped
};

// Renders the song, stereo or not, with change(sequencer, row) called
// before every row step (to mute or fade channels).
Rendered render(const Song& song, Way way, bool stereo,
                const std::function<void(Sequencer&, int)>& change = nullptr)
{
    restartRandom();
    Sequencer sequencer;
    sequencer.renderPath = way.path;
    sequencer.setRenderThreads(way.threads);
    sequencer.stereo = stereo;
    const RenderOutput output = sequencer.start(song);
    Rendered rendered;
    rendered.mono.pcm.resize(output.sampleCount);
    int row = 0;
    bool more = true;
    while (more) {
        if (change) {
            change(sequencer, row);
        }
        row += 1;
        more = way.rowsAtOnce > 1 ? stepRows(sequencer, rendered.mono.pcm.data(), output, way.rowsAtOnce)
                                  : stepRow(sequencer, rendered.mono.pcm.data(), output);
    }
    rendered.mono.mix.assign(sequencer.mixBuffer.begin(), sequencer.mixBuffer.end());
    if (stereo) {
        rendered.left = {{sequencer.pcmLeft.begin(), sequencer.pcmLeft.end()},
                         {sequencer.mixLeft.begin(), sequencer.mixLeft.end()}};
        rendered.right = {{sequencer.pcmRight.begin(), sequencer.pcmRight.end()},
                          {sequencer.mixRight.begin(), sequencer.mixRight.end()}};
    }
    return rendered;
}

// Every "P" command of the song made `replace(channel, command)`; the
// letters that are no effect (which would set a held pan up again with
// their digits) taken out.
void rewritePan(Song& song, const std::function<void(int, EffectCommand&)>& replace)
{
    const std::string effects = "VHPQJSF";
    for (const auto& pattern : song.patterns) {
        for (int channel = 0; channel < channelCount; ++channel) {
            for (PatternCell& cell : pattern->tracks[static_cast<std::size_t>(channel)]) {
                for (EffectCommand& effect : cell.effects) {
                    if (effect.command == 'P') {
                        replace(channel, effect);
                    } else if (effect.command != 0 && effects.find(static_cast<char>(effect.command)) == std::string::npos) {
                        effect = EffectCommand{};
                    }
                }
            }
        }
    }
}

// Hard left on the even channels and hard right on the odd ones, from the
// first tick of the song on (slot 1 of the first row of every pattern the
// song starts with) and wherever the song pans.
void panHard(Song& song)
{
    auto hard = [](int channel, EffectCommand& effect) {
        const int parameter = channel % 2 == 0 ? 0x00 : 0xFF;
        effect = EffectCommand{'P', static_cast<std::uint8_t>(parameter >> 4),
                               static_cast<std::uint8_t>(parameter & 15)};
    };
    rewritePan(song, hard);
    Pattern& first = *song.patterns[song.order[0]];
    for (int channel = 0; channel < channelCount; ++channel) {
        hard(channel, first.tracks[static_cast<std::size_t>(channel)][0].effects[1]);
    }
}

}  // namespace

TEST(PanGains, HoldTheLawsEndsMiddleAndMirror)
{
    const auto& table = panGainTable();
    // The middle, and the outermost angles on either side.
    const struct {
        int parameter;
        float left;
        float right;
    } ends[] = {{0x80, 1.0f, 1.0f}, {0x00, 1.0f, 0.0f}, {0x01, 1.0f, 0.0f}, {0xFF, 0.0f, 1.0f}};
    for (const auto& end : ends) {
        SCOPED_TRACE(testing::Message() << "P" << std::hex << end.parameter);
        EXPECT_EQ(table[static_cast<std::size_t>(end.parameter)].left, end.left);
        EXPECT_EQ(table[static_cast<std::size_t>(end.parameter)].right, end.right);
    }
    EXPECT_EQ(panGains(0.0f).left, 1.0f);
    EXPECT_EQ(panGains(-0.0f).right, 1.0f);
    for (int p = 0; p < 256; ++p) {
        SCOPED_TRACE(testing::Message() << "P = " << p);
        const StereoGains gains = table[static_cast<std::size_t>(p)];
        // The table is the law at the effect's angle.
        EXPECT_EQ(gains.left, panGains(panAngle(p)).left);
        EXPECT_EQ(gains.right, panGains(panAngle(p)).right);
        // The nearer side whole, the other between 0 and 1, a cosine of the
        // angle scaled to the outermost one.
        EXPECT_EQ(std::max(gains.left, gains.right), 1.0f);
        EXPECT_GE(std::min(gains.left, gains.right), 0.0f);
        const double outermost = 127.0 / 128.0 * 1.5707963;
        const double scaled = std::min(1.0, std::fabs(static_cast<double>(panAngle(p))) / outermost);
        EXPECT_NEAR(std::min(gains.left, gains.right), std::cos(scaled * 1.5707963267948966), 1e-6);
        if (p > 0) {
            // Mirrored parameters swap the sides exactly.
            const StereoGains mirror = table[static_cast<std::size_t>(256 - p)];
            EXPECT_EQ(gains.left, mirror.right);
            EXPECT_EQ(gains.right, mirror.left);
            // Smooth: one step of P moves a gain by at most a step of the
            // quarter cosine, and always the same way.
            const StereoGains before = table[static_cast<std::size_t>(p - 1)];
            EXPECT_LE(std::fabs(gains.left - before.left), 0.0124f);
            EXPECT_LE(std::fabs(gains.right - before.right), 0.0124f);
            EXPECT_LE(gains.left, before.left);
            EXPECT_GE(gains.right, before.right);
        }
    }
}

TEST(PanGains, AnglesBeyondTheOutermostOneAreHard)
{
    const float beyond[] = {-1.5707963f, -2.0f, -1e30f, -INFINITY};
    for (float angle : beyond) {
        EXPECT_EQ(panGains(angle).left, 1.0f) << angle;
        EXPECT_EQ(panGains(angle).right, 0.0f) << angle;
        EXPECT_EQ(panGains(-angle).left, 0.0f) << angle;
        EXPECT_EQ(panGains(-angle).right, 1.0f) << angle;
    }
}

TEST(Stereo, WithoutPanBothSidesAreTheMonoOutput)
{
    // Every render path: a side with gain 1 takes the mono mix's terms
    // exactly. The mono output itself does not change for rendering stereo.
    const Way ways[] = {{RenderPath::samples}, {RenderPath::blocks}, {RenderPath::blocks, 2, 4}};
    for (std::uint32_t seed = 0; seed < 30; ++seed) {
        const auto song = random_song::randomSong(seed);
        rewritePan(*song, [](int, EffectCommand& effect) { effect = EffectCommand{}; });
        const Way way = ways[seed % std::size(ways)];
        const Rendered mono = render(*song, way, false);
        const Rendered stereo = render(*song, way, true);
        const std::string what = "seed " + std::to_string(seed);
        expectSameSide(mono.mono, stereo.mono, what + ", mono");
        expectSameSide(mono.mono, stereo.left, what + ", left");
        expectSameSide(mono.mono, stereo.right, what + ", right");
    }
}

TEST(Stereo, HardLeftAndRightLeaveTheOtherSideExactlyWithoutTheChannel)
{
    // Even channels hard left, odd ones hard right: each side is the mono
    // output of its own channels, the others muted (exactly, at once), on
    // every path; sounds beyond any range (NaN, infinities) included.
    const std::vector<int> even = {0, 2, 4, 6};
    const std::vector<int> odd = {1, 3, 5, 7};
    auto muting = [](const std::vector<int>& channels) {
        return [channels](Sequencer& sequencer, int row) {
            if (row == 0) {
                for (int channel : channels) {
                    sequencer.setMuted(channel, true);
                }
            }
        };
    };
    for (std::uint32_t seed = 100; seed < 124; ++seed) {
        const auto song = random_song::randomSong(seed);
        panHard(*song);
        const Way way = seed % 2 == 0 ? Way{RenderPath::samples} : Way{RenderPath::blocks, 2};
        const Rendered stereo = render(*song, way, true);
        const std::string what = "seed " + std::to_string(seed);
        expectSameSide(render(*song, way, false, muting(odd)).mono, stereo.left, what + ", left");
        expectSameSide(render(*song, way, false, muting(even)).mono, stereo.right, what + ", right");
    }
}

TEST(Stereo, EveryPathRendersTheSamplesOfTheSampleBySampleRender)
{
    // Random songs with every effect, pan commands at any angle among them;
    // now and then channels muted, or fading in and out while the song
    // plays.
    const Way ways[] = {{RenderPath::blocks}, {RenderPath::blocks, 2}, {RenderPath::blocks, 1, 5},
                        {RenderPath::blocks, 2, 5}};
    const BlockKernels& chosen = blockKernels();
    const auto tables = runnableBlockKernels();
    for (std::uint32_t seed = 200; seed < 260; ++seed) {
        const auto song = random_song::randomSong(seed);
        std::function<void(Sequencer&, int)> change;
        if (seed % 3 == 1) {
            change = [seed](Sequencer& sequencer, int row) {
                if (row == 0) {
                    sequencer.setMuted(static_cast<int>(seed % 8), true);
                }
            };
        } else if (seed % 3 == 2) {
            change = [seed](Sequencer& sequencer, int row) {
                Xorshift32 random(seed * 7919u + static_cast<std::uint32_t>(row) + 1u);
                const int channel = static_cast<int>(random.below(8));
                if (random.chance(60)) {
                    sequencer.fadeMuted(channel, !sequencer.isMuted(channel));
                }
            };
        }
        const Rendered expected = render(*song, Way{RenderPath::samples}, true, change);
        // The mono output is that of a mono render.
        expectSameSide(render(*song, Way{RenderPath::samples}, false, change).mono, expected.mono,
                       "seed " + std::to_string(seed) + " mono alone");
        const BlockKernels& table = *tables[seed % tables.size()];
        useBlockKernels(table);
        for (const Way& way : ways) {
            if (way.rowsAtOnce > 1 && seed % 3 == 2) {
                continue;  // fades change at every row; runs of rows take them at the run's start
            }
            expectSameStereo(expected, render(*song, way, true, change),
                             "seed " + std::to_string(seed) + ", " + table.name + ", threads " +
                                 std::to_string(way.threads) + ", rows at once " + std::to_string(way.rowsAtOnce));
        }
        useBlockKernels(chosen);
    }
}

TEST(Stereo, GoingOnFromAResumePointGivesTheSidesOfTheWholeRender)
{
    using namespace cursor_renders;
    const cursor_renders::Way ways[] = {cursor_renders::Way::samples, cursor_renders::Way::blocks,
                                        cursor_renders::Way::twoThreads, cursor_renders::Way::runsOnTwoThreads};
    for (std::uint32_t seed = 300; seed < 316; ++seed) {
        const auto song = random_song::randomSong(seed);
        const Rendered whole = render(*song, ::Way{RenderPath::samples}, true);
        const cursor_renders::Way way = ways[seed % std::size(ways)];
        const std::uint32_t run = inRuns(way) ? 3 : 1;
        SongCursor cursor(ResumeTrail::defaultBudget, inRuns(way) ? 3 * samplesPerTickAt(song->tempo) * 6 : 1);
        renderAs(cursor, way);
        cursor.setStereo(true);
        cursor.start(*song);
        ASSERT_TRUE(cursor.stereo());
        while (stepOn(cursor, run)) {
        }
        random_song::Random random(seed);
        const std::uint32_t rows = cursor.timeline().totalRows();
        for (std::uint32_t row : {rows - 1, random.below(rows), 0u, random.below(rows)}) {
            cursor.seek(row);
            while (stepOn(cursor, run)) {
            }
            const std::uint64_t from = cursor.renderedFrom();
            const std::string what = "seed " + std::to_string(seed) + ", row " + std::to_string(row) + ", " +
                                     nameOf(way);
            ASSERT_GT(cursor.renderedTo(), from) << what;
            for (std::uint64_t i = from; i < cursor.totalSamples(); ++i) {
                ASSERT_EQ(cursor.samples()[i], whole.mono.pcm[i]) << what << ", mono " << i;
                ASSERT_EQ(cursor.leftSamples()[i], whole.left.pcm[i]) << what << ", left " << i;
                ASSERT_EQ(cursor.rightSamples()[i], whole.right.pcm[i]) << what << ", right " << i;
            }
        }
    }
}
