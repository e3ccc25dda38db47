// Every parameter of every node kind, taken from the node-kind table (so a
// parameter added to it later is covered too), changed in an instrument
// that is still sounding across resume points: the song difference sees
// the change, a render resumed from a point (of the edited song's own
// render, or one kept from the original's) gives the samples of the whole
// render, and the memory counts cover every kind's node.

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sequencer/resume_point.h"
#include "sequencer/song_cursor.h"
#include "song/float_bits.h"
#include "song/node_kinds.h"
#include "song/song_difference.h"
#include "support/cursor_renders.h"
#include "support/song_builder.h"
#include "support/tree_builder.h"
#include "synth/random.h"
#include "synth/tree_memory.h"

namespace {

using cursor_renders::renderFrom;
using cursor_renders::wholeRender;

// A parameter's value at a fraction of the range an editor offers.
std::uint32_t valueAt(const NodeParameter& parameter, double fraction)
{
    const double value = parameter.low + (parameter.high - parameter.low) * fraction;
    return parameter.type == ValueType::whole ? static_cast<std::uint32_t>(value)
                                              : bitsOfFloat(static_cast<float>(value));
}

// Each parameter's own value, 1/8 to 3/8 of its range, so that neighbours
// (an envelope's points) differ; the changed one goes half the range up.
double usualFraction(std::size_t index) { return static_cast<double>(1 + index % 3) / 8; }
constexpr double change = 0.5;

// A tone at the note's pitch, for an input that carries a signal.
InstrumentTree tone()
{
    using namespace build;
    return osc(TypeCode::sine).base(220).harmonic(1, 0.25f).in(1, pitch());
}

// A node of `kind` with every parameter at its usual value but `changed`
// (an index into the kind's parameters; none when out of range), its
// inputs fed by what the table says they are for, under a quiet gain.
InstrumentTree instrumentOf(const NodeKind& kind, std::size_t changed)
{
    InstrumentTree node(createInstrument(kind.typeCode));
    for (std::size_t p = 0; p < kind.parameters.size(); ++p) {
        const double fraction = usualFraction(p) + (p == changed ? change : 0.0);
        kind.parameters[p].store(*node, valueAt(kind.parameters[p], fraction));
    }
    for (std::size_t i = 0; i < kind.inputs.size(); ++i) {
        const std::string_view use = kind.inputs[i];
        InstrumentTree input = use == "frequency" ? InstrumentTree(build::pitch())
                               : use == "signal" || use == "term" ? tone()
                                                                  : InstrumentTree();
        node->inputs[i] = input.release();
    }
    return build::amplify(0.125f, std::move(node));
}

constexpr int rows = 16;
constexpr int firstNote = 2;  // the row that first plays the instrument under test

// Rows of about 2000 samples: the envelopes' usual lengths (up to about
// eleven rows from the note) reach into the song's last rows, and the
// changed ones are heard.
std::unique_ptr<Song> songOf(const NodeKind& kind, std::size_t changed)
{
    SongBuilder builder;
    builder.tempo(330).instrument(instrumentOf(kind, changed)).instrument(tone()).pattern(rows);
    builder.at(0, 1, cell(45, 2));
    builder.at(firstNote, 0, cell(45, 1));
    return builder.build();
}

std::vector<std::int16_t> tail(const std::vector<std::int16_t>& samples, std::uint32_t row, std::uint32_t rowSamples)
{
    return {samples.begin() + static_cast<long>(std::uint64_t{row} * rowSamples), samples.end()};
}

// Rows within the note, where the instrument under test is sounding.
constexpr std::uint32_t resumedRows[] = {firstNote + 1, 7, 12};

// The whole song, by samples or by blocks, leaving a point before every row.
void renderWhole(SongCursor& cursor, const Song& song, RenderPath path)
{
    cursor.setRenderPath(path);
    cursor.start(song);
    while (cursor.step()) {
    }
}

}  // namespace

TEST(NodeParameters, EveryChangeIsSeenByTheDifferenceAndGoesOnFromResumePoints)
{
    const RenderPath paths[] = {RenderPath::blocks, RenderPath::samples};
    for (const NodeKind& kind : nodeKinds()) {
        const auto original = songOf(kind, kind.parameters.size());
        const std::vector<std::int16_t> originalSamples = wholeRender(*original);
        SongCursor before[2] = {SongCursor(ResumeTrail::defaultBudget, 1), SongCursor(ResumeTrail::defaultBudget, 1)};
        for (std::size_t way = 0; way < 2; ++way) {
            renderWhole(before[way], *original, paths[way]);
        }
        for (std::size_t p = 0; p < kind.parameters.size(); ++p) {
            const std::string what = std::string(kind.name) + " " + std::string(kind.parameters[p].name);
            const auto edited = songOf(kind, p);
            const std::vector<std::int16_t> whole = wholeRender(*edited);
            ASSERT_NE(whole, originalSamples) << what << ": the change is not heard, so proves nothing";
            EXPECT_LE(rowsRenderedAlike(*original, *edited), std::uint32_t{firstNote}) << what;
            EXPECT_FALSE(sameInstrumentTree(original->instruments[0].get(), edited->instruments[0].get())) << what;

            // By blocks and by samples in turn.
            const std::size_t way = p % 2;
            SongCursor own(ResumeTrail::defaultBudget, 1);
            renderWhole(own, *edited, paths[way]);
            SongCursor after;
            after.setRenderPath(paths[way]);
            after.startEdited(*edited, before[way]);
            const std::uint32_t rowSamples = own.timeline().rowSamples();
            for (std::uint32_t row : resumedRows) {
                EXPECT_EQ(renderFrom(own, row), tail(whole, row, rowSamples)) << what << ", own point at row " << row;
                EXPECT_EQ(own.renderedFrom(), std::uint64_t{row} * rowSamples) << what;
                EXPECT_EQ(renderFrom(after, row), tail(whole, row, rowSamples))
                    << what << ", edited song resumed at row " << row;
            }
        }
    }
}

TEST(NodeParameters, TheMemoryCountsCoverEveryKindsNode)
{
    // What the allocator gives a node is at least its size: the counts
    // must be no less (the tree's count includes the allocator's share).
    for (const NodeKind& kind : nodeKinds()) {
        const std::unique_ptr<Instrument> node(createInstrument(kind.typeCode));
        ASSERT_NE(node, nullptr);
        const std::size_t taken = malloc_usable_size(node.get());
        EXPECT_GE(treeMemory(*node, 64, false).nodes, taken) << kind.name;
        // The resume point's rough count leaves the allocator's rounding
        // (less than 16 bytes) aside.
        EXPECT_GE(treeBytes(node.get()) + 15, taken) << kind.name;
    }
}
