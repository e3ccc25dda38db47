// Getting back to a place in the shipped song, and going on with an edited
// version of it, through resume points: the time of a jump to the last
// order entry, the time from an edit to the edited song standing at the
// place heard (an instrument edited, or the pattern playing, at the first,
// middle and last entry; a pattern that also plays at the first entry, at
// entry 10 and the last), and the memory the points hold. Every figure is
// on one thread, as the page renders.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "sequencer/song_cursor.h"
#include "song/song_reader.h"
#include "synth/simple_nodes.h"

namespace {

std::unique_ptr<Song> shippedSong()
{
    std::ifstream file(VORNEL_SHIPPED_SONG, std::ios::binary);
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    return readSong(reader);
}

// A cursor that has played the whole song once, leaving its points.
std::unique_ptr<SongCursor> playedThrough(const Song& song, std::size_t budget = ResumeTrail::defaultBudget)
{
    auto cursor = std::make_unique<SongCursor>(budget);
    cursor->start(song);
    while (cursor->step()) {
    }
    return cursor;
}

// The row heard: half way through order entry `entry`.
std::uint32_t halfWayThrough(const SongTimeline& timeline, std::uint32_t entry)
{
    return timeline.rowOf({entry, timeline.rowsOf(entry) / 2});
}

// A jump back from the song's end to the last order entry's first row:
// argument 1 through the points, 0 from the song's start (no points).
void BM_JumpToLastEntry(benchmark::State& state)
{
    const auto song = shippedSong();
    const bool points = state.range(0) == 1;
    const auto cursor = playedThrough(*song, points ? ResumeTrail::defaultBudget : 0);
    const SongTimeline& timeline = cursor->timeline();
    const std::uint32_t last = timeline.rowOf({timeline.entries() - 1, 0});
    for (auto _ : state) {
        cursor->seek(timeline.totalRows());  // stands at the end again
        cursor->seek(last);
        benchmark::DoNotOptimize(cursor->renderedTo());
    }
    state.counters["rows_rendered"] = static_cast<double>(last - cursor->renderedFrom() / timeline.rowSamples());
}
BENCHMARK(BM_JumpToLastEntry)->ArgName("points")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

enum class Edit { instrument, pattern };

// The shipped song with an edit heard at order entry `entry`: instrument 1's
// gain, or the first cell of the pattern that entry plays (a row heard
// already, half way through the entry).
std::unique_ptr<Song> edited(Edit edit, std::uint32_t entry)
{
    auto song = shippedSong();
    if (edit == Edit::instrument) {
        auto& root = static_cast<Instrument_Amplify&>(*song->instruments[0]);
        root.gain *= 0.5f;
    } else {
        PatternCell& cell = song->patterns[song->order[entry]]->tracks[0][0];
        cell.note = cell.note > 2 ? static_cast<std::uint8_t>(cell.note + 1) : 60;
        cell.instrumentNumber = 1;
    }
    return song;
}

// From `change` read, as an edit of the song `playing` plays, to it
// standing half way through `entry`; the rows rendered on the way counted.
void timeEdit(benchmark::State& state, const Song& change, const SongCursor& playing, std::uint32_t entry)
{
    const std::uint32_t heard = halfWayThrough(playing.timeline(), entry);
    std::uint64_t rows = 0;
    for (auto _ : state) {
        SongCursor cursor;
        cursor.startEdited(change, playing);
        cursor.seek(heard);
        rows = cursor.rowsRendered();
        benchmark::DoNotOptimize(cursor.renderedTo());
    }
    state.counters["rows_rendered"] = static_cast<double>(rows);
}

// From the edited song read to it standing at the row heard, half way
// through entry 0, 6 or 12: what an edit costs before it can be heard.
void editToResume(benchmark::State& state, Edit edit)
{
    const auto song = shippedSong();
    const auto entry = static_cast<std::uint32_t>(state.range(0));
    const auto playing = playedThrough(*song);
    const auto change = edited(edit, entry);
    timeEdit(state, *change, *playing, entry);
}

void BM_EditInstrumentToResume(benchmark::State& state)
{
    editToResume(state, Edit::instrument);
}
BENCHMARK(BM_EditInstrumentToResume)->ArgName("entry")->Arg(0)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditPatternToResume(benchmark::State& state)
{
    editToResume(state, Edit::pattern);
}
BENCHMARK(BM_EditPatternToResume)->ArgName("entry")->Arg(0)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shipped song with its last entry playing pattern 0, as entries 0 and
// 10 do, and a note typed into that pattern early on (keys, between two of
// their notes): from the edited song read to it standing half way through
// entry 10 or the last entry. The edit changes rows at entry 0 already.
void BM_EditRepeatedPatternToResume(benchmark::State& state)
{
    auto song = shippedSong();
    song->order.back() = 0;
    const auto entry = static_cast<std::uint32_t>(state.range(0));
    const auto playing = playedThrough(*song);
    auto change = shippedSong();
    change->order.back() = 0;
    PatternCell& cell = change->patterns[0]->tracks[2][1];
    cell.note = 60;
    cell.instrumentNumber = 2;
    timeEdit(state, *change, *playing, entry);
}
BENCHMARK(BM_EditRepeatedPatternToResume)->ArgName("entry")->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

// Heap in use, where the C library can tell.
double heapMiB()
{
#if defined(__GLIBC__)
    return static_cast<double>(mallinfo2().uordblks + mallinfo2().hblkhd) / (1024.0 * 1024.0);
#else
    return 0.0;
#endif
}

// The points of the whole song: how many, how far apart, what they hold by
// their own count, and the heap they take (against a cursor that keeps
// none), within the budget.
void BM_ResumePointMemory(benchmark::State& state)
{
    const auto song = shippedSong();
    double heap = 0.0;
    const ResumeTrail* trail = nullptr;
    std::unique_ptr<SongCursor> kept;
    for (auto _ : state) {
        kept.reset();
        double before = heapMiB();
        auto none = playedThrough(*song, 0);
        const double withoutPoints = heapMiB() - before;
        none.reset();
        before = heapMiB();
        kept = playedThrough(*song);
        heap = heapMiB() - before - withoutPoints;
        trail = &kept->resumePoints();
    }
    state.counters["points"] = static_cast<double>(trail->size());
    state.counters["spacing_rows"] = static_cast<double>(trail->spacing());
    state.counters["counted_MiB"] = static_cast<double>(trail->bytes()) / (1024.0 * 1024.0);
    state.counters["heap_MiB"] = heap;
    state.counters["budget_MiB"] = static_cast<double>(trail->budget()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ResumePointMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
