#pragma once

// Random songs for differential tests: random trees of every node kind
// (frequency modulation, noise, envelopes of every shape, odd and
// non-finite parameters among ordinary ones) and random patterns with every
// note event and effect letter, all from a seed. Besides trees of a few
// nodes, songs of the shapes a file may hold though a musician rarely
// writes them: sums of hundreds of oscillators, chains down to the deepest
// level a song may have, trees of thousands of nodes.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "song/song_reader.h"

#include "support/song_builder.h"
#include "support/tree_builder.h"
#include "support/xorshift.h"

namespace random_song {

// So that a seed always makes the same song.
class Random : public Xorshift32 {
public:
    explicit Random(std::uint32_t seed) : Xorshift32(seed * 2654435761u + 1u) {}
    float uniform(float low, float high) { return low + (high - low) * static_cast<float>(below(1u << 20)) / (1u << 20); }
    template <class T, std::size_t N>
    T pick(const T (&values)[N]) { return values[below(N)]; }
};

// The shape of a song's instruments.
enum class Shape {
    ordinary,  // trees of a few nodes, at most five levels deep
    wide,      // a sum of hundreds of oscillators, every harmonic heard
    deep,      // chains down to the deepest level a song may hold
    huge,      // thousands of nodes
};

struct Options {
    // Allows the values that make phases, levels and sums go wild
    // (infinities, NaN, huge frequencies and gains).
    bool wild = true;
    // The largest noise amplitude used.
    float loudestNoise = 3.0f;
    // Only fast tempos (short songs), for songs that are slow to render
    // sample by sample.
    bool fastTempos = false;
    Shape shape = Shape::ordinary;
};

class Generator {
public:
    Generator(std::uint32_t seed, Options options) : random_(seed), options_(options) {}

    std::unique_ptr<Song> song()
    {
        return options_.shape == Shape::ordinary ? ordinarySong() : shapedSong();
    }

private:
    std::unique_ptr<Song> ordinarySong()
    {
        SongBuilder builder;
        const int fast[] = {6000, 9000, 20000};
        const int tempo = options_.fastTempos ? random_.pick(fast) : anyTempo();
        builder.tempo(tempo).masterVolume(static_cast<int>(random_.below(256)));
        const int instruments = 1 + static_cast<int>(random_.below(4));
        for (int i = 0; i < instruments; ++i) {
            if (random_.chance(5)) {
                builder.instrument(nullptr);
            } else {
                builder.instrument(tree(0));
            }
        }
        // At the slow tempos a row is a second or more: one does.
        const bool slow = samplesPerTick(tempo) > 10000;
        const int patterns = slow ? 1 : 1 + static_cast<int>(random_.below(3));
        for (int p = 0; p < patterns; ++p) {
            const int rows = slow ? 1 : 1 + static_cast<int>(random_.below(12));
            builder.pattern(rows);
            for (int row = 0; row < rows; ++row) {
                for (int channel = 0; channel < channelCount; ++channel) {
                    if (random_.chance(45)) {
                        builder.at(row, channel, cell(instruments));
                    }
                }
            }
        }
        return builder.build();
    }

    // Instrument 1 is small and plays alone in the first row, so that the
    // first blocks' working memory is small; then instruments 2 and 3, of
    // the song's shape, come in on one or two channels, with note-offs,
    // cuts (release voices) and retriggers (copies) among their notes.
    // Short ticks keep rendering the big trees sample by sample quick; wide
    // trees get whole blocks of 128 samples (and one of a single sample),
    // where their blocks ask for the most working memory.
    std::unique_ptr<Song> shapedSong()
    {
        SongBuilder builder;
        const int wholeBlocks[] = {861, 854};
        const int shortTicks[] = {861, 854, 2500, 6000, 60000};
        builder.tempo(options_.shape == Shape::wide ? random_.pick(wholeBlocks) : random_.pick(shortTicks))
            .masterVolume(static_cast<int>(random_.below(256)));
        builder.instrument(oscillator(4));
        builder.instrument(shapedTree());
        builder.instrument(random_.chance(50) ? shapedTree() : tree(2));
        const int rows = 3 + static_cast<int>(random_.below(3));
        builder.pattern(rows);
        for (int channel = 0; channel < channelCount; ++channel) {
            if (random_.chance(50)) {
                builder.at(0, channel, CellBuilder(30 + static_cast<int>(random_.below(50)), 1));
            }
        }
        const int bigChannels = 1 + static_cast<int>(random_.below(2));
        for (int channel = 0; channel < bigChannels; ++channel) {
            const int at = static_cast<int>(random_.below(channelCount));
            CellBuilder first(30 + static_cast<int>(random_.below(50)), 2 + static_cast<int>(random_.below(2)));
            if (random_.chance(30)) {
                first.fx(random_.chance(50) ? 'Q' : 'J', static_cast<int>(random_.below(256)));
            }
            builder.at(1, at, first);
            for (int row = 2; row < rows; ++row) {
                if (random_.chance(70)) {
                    builder.at(row, at, cell(3));
                }
            }
        }
        return builder.build();
    }

    static std::uint32_t samplesPerTick(int tempo) { return 110250u / static_cast<std::uint32_t>(tempo); }

    // Ticks of many lengths, each kind often: ordinary ones; ones whose last
    // block is a single sample (129, 257 and 1 samples); ones of whole
    // blocks of 128 samples (128, 256, 384, 896); and ticks so long that a
    // row is rendered a tick at a time (tempo 10 and below).
    int anyTempo()
    {
        const int ordinary[] = {1000, 2500, 4000, 800, 6000, 125};
        const int lastBlockOfOne[] = {854, 428, 60000, 65535};
        const int wholeBlocks[] = {861, 430, 287, 123};
        const int slow[] = {10, 8, 6};
        switch (random_.below(6)) {
        case 0:
            return random_.pick(lastBlockOfOne);
        case 1:
            return random_.pick(wholeBlocks);
        case 2:
            return random_.pick(slow);
        default:
            return random_.pick(ordinary);
        }
    }

    InstrumentTree shapedTree()
    {
        switch (options_.shape) {
        case Shape::wide:
            return wideTree();
        case Shape::deep:
            return chain(1);
        default:
            return hugeTree();
        }
    }

    // Sums the trees, four to a Sum node, level by level, into one.
    InstrumentTree sumOf(std::vector<InstrumentTree> trees)
    {
        while (trees.size() > 1) {
            std::vector<InstrumentTree> sums;
            for (std::size_t first = 0; first < trees.size(); first += 4) {
                build::Builder<Instrument_Sum> node = build::sum(random_.chance(80) ? 0.25f : amplitude());
                for (std::size_t i = first; i < first + 4 && i < trees.size(); ++i) {
                    node.in(static_cast<int>(i - first), std::move(trees[i]));
                }
                sums.push_back(node);
            }
            trees = std::move(sums);
        }
        return std::move(trees.front());
    }

    InstrumentTree wideTree()
    {
        std::vector<InstrumentTree> oscillators;
        const int count = 100 + static_cast<int>(random_.below(100));
        for (int i = 0; i < count; ++i) {
            const std::uint32_t waves[] = {TypeCode::sine, TypeCode::sine, TypeCode::saw, TypeCode::triangle,
                                           TypeCode::square};
            build::OscBuilder node = build::osc(random_.pick(waves));
            node.base(frequency());
            for (int k = 1; k <= Instrument_Osc::harmonicCount; ++k) {
                node.harmonic(k, random_.chance(90) ? random_.uniform(-0.05f, 0.05f) : amplitude());
            }
            // Now and then frequency modulation: a step per sample.
            node.in(1, random_.chance(90) ? InstrumentTree(build::pitch()) : tree(3));
            oscillators.push_back(node);
        }
        return sumOf(std::move(oscillators));
    }

    // A chain of nodes from `level` (the root is level 1) down to the
    // deepest level, with a few short branches on the way.
    InstrumentTree chain(int level)
    {
        if (level == maxTreeDepth) {
            switch (random_.below(4)) {
            case 0:
                return build::pitch();
            case 1:
                return build::noise(0.5f);
            case 2:
                return build::amplify(amplitude());
            default:
                return build::osc(TypeCode::sine).base(frequency()).harmonic(1, 1.0f);
            }
        }
        const auto below = [this, level] { return chain(level + 1); };
        switch (random_.below(7)) {
        case 0:
            return build::amplify(amplitude()).in(0, below());
        case 1:
            return build::adsr(random_.below(50), random_.below(500), 0.7f, random_.below(500), 0).in(0, below());
        case 2:
            return build::interp(random_.below(700), {0.0f, 1.0f, 0.5f}).in(0, below());
        case 3: {
            build::OscBuilder node = build::osc(TypeCode::sine + random_.below(4));
            node.base(frequency()).harmonic(1, 1.0f).harmonic(3, amplitude());
            // The chain goes on through the level or the frequency.
            if (random_.chance(50)) {
                return node.in(0, below()).in(1, build::pitch());
            }
            return node.in(1, below());
        }
        case 4:
            return build::sum(0.5f).in(static_cast<int>(random_.below(4)), below());
        case 5:
            return build::noise(random_.chance(50) ? 0.0f : 0.3f).in(0, below());
        default:
            return build::pitch().in(0, below());
        }
    }

    // Thousands of nodes: hundreds of small trees under a tree of sums.
    InstrumentTree hugeTree()
    {
        std::vector<InstrumentTree> parts;
        const int count = 400 + static_cast<int>(random_.below(800));
        for (int i = 0; i < count; ++i) {
            parts.push_back(random_.chance(70) ? oscillator(4) : tree(3));
        }
        return sumOf(std::move(parts));
    }

    float amplitude()
    {
        if (options_.wild && random_.chance(3)) {
            const float wild[] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                                  1e30f, -1e25f, 3e38f};
            return random_.pick(wild);
        }
        const float ordinary[] = {0.0f, 1.0f, 0.5f, -0.25f, 0.33f, 2.0f};
        return random_.chance(60) ? random_.pick(ordinary) : random_.uniform(-1.5f, 1.5f);
    }

    float frequency()
    {
        if (options_.wild && random_.chance(4)) {
            const float wild[] = {0.0f, -330.0f, 30000.0f, 1e9f, 1e35f, std::numeric_limits<float>::infinity()};
            return random_.pick(wild);
        }
        const float ordinary[] = {440.0f, 220.0f, 110.0f, 880.0f, 55.0f};
        return random_.chance(70) ? random_.pick(ordinary) : random_.uniform(20.0f, 5000.0f);
    }

    InstrumentTree oscillator(int depth)
    {
        const std::uint32_t waves[] = {TypeCode::sine, TypeCode::sine, TypeCode::saw, TypeCode::triangle,
                                       TypeCode::square};
        build::OscBuilder node = build::osc(random_.pick(waves));
        node.base(frequency());
        if (random_.chance(20)) {
            const float phases[] = {1.0f, -2.0f, 6.283185f, 100.0f, 1e20f};
            node.phase(random_.pick(phases));
        }
        const int heard = static_cast<int>(random_.below(6));
        for (int h = 0; h < heard; ++h) {
            node.harmonic(1 + static_cast<int>(random_.below(14)), amplitude());
        }
        // Usually a Pitch node on the frequency input, sometimes another
        // tree (frequency modulation) or nothing.
        if (random_.chance(75)) {
            node.in(1, random_.chance(85) ? InstrumentTree(build::pitch()) : tree(depth + 1));
        } else if (random_.chance(40)) {
            node.in(1, tree(depth + 1));
        }
        if (random_.chance(35)) {
            node.in(0, tree(depth + 1));
        }
        if (random_.chance(5)) {
            node.in(2, tree(depth + 1));  // never read
        }
        return node;
    }

    InstrumentTree tree(int depth)
    {
        const std::uint32_t kind = depth >= 4 ? 6 + random_.below(4) : random_.below(10);
        switch (kind) {
        case 0:
        case 1:
        case 2:
            return oscillator(depth);
        case 3: {
            const std::uint32_t counts[] = {0, 1, 4, 50, 552, 3000, 40000};
            const float sustains[] = {0.0f, 0.5f, 0.95f, 1.0f, 1.5f};
            return build::adsr(random_.pick(counts), random_.pick(counts), random_.pick(sustains),
                               random_.pick(counts), random_.chance(50) ? 0 : random_.pick(counts))
                .in(0, tree(depth + 1));
        }
        case 4: {
            const std::uint32_t durations[] = {0, 7, 15, 30, 700, 20000};
            build::Builder<Instrument_Interp> node = build::interp(random_.pick(durations), {});
            for (float& point : node.node().points) {
                point = random_.chance(70) ? random_.uniform(-0.2f, 1.2f) : 0.0f;
            }
            return node.in(0, random_.chance(80) ? tree(depth + 1) : InstrumentTree());
        }
        case 5: {
            build::Builder<Instrument_Sum> node = build::sum(amplitude(), random_.chance(50) ? TypeCode::sum : TypeCode::sumAlt);
            for (int i = 0; i < 4; ++i) {
                if (random_.chance(50)) {
                    node.in(i, tree(depth + 1));
                }
            }
            return node;
        }
        case 6:
            return build::amplify(amplitude()).in(0, random_.chance(90) ? tree(depth + 1) : InstrumentTree());
        case 7: {
            const float loud = options_.loudestNoise;
            const float amplitudes[] = {0.0f, 0.2f, 0.8f, 1.0f, loud};
            return build::noise(random_.pick(amplitudes)).in(0, random_.chance(30) ? tree(depth + 1) : InstrumentTree());
        }
        case 8:
            return build::pitch().in(0, random_.chance(20) ? tree(depth + 1) : InstrumentTree());
        default:
            return oscillator(depth);
        }
    }

    CellBuilder cell(int instruments)
    {
        int note = 0;
        const std::uint32_t event = random_.below(10);
        if (event < 6) {
            note = 30 + static_cast<int>(random_.below(50));
        } else if (event == 6) {
            note = 1;
        } else if (event == 7) {
            note = 2;
        } else if (event == 8 && options_.wild) {
            note = 3 + static_cast<int>(random_.below(253));
        }
        // Now and then an instrument that does not exist.
        const int instrument = static_cast<int>(random_.below(static_cast<std::uint32_t>(instruments) + 2));
        CellBuilder built(note, instrument);
        const char letters[] = {'V', 'H', 'P', 'Q', 'J', 'S', 'F', 'X'};
        for (int slot = 0; slot < 2; ++slot) {
            if (random_.chance(35)) {
                built.fx(random_.pick(letters), static_cast<int>(random_.chance(20) ? 0 : random_.below(256)));
            }
        }
        return built;
    }

    Random random_;
    Options options_;
};

inline std::unique_ptr<Song> randomSong(std::uint32_t seed, Options options = {})
{
    return Generator(seed, options).song();
}

}  // namespace random_song
