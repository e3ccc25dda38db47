// The C library after memory ran out while rendering, on the caller's
// thread or on the renderer's helper thread: the song hands out nothing
// more until a seek puts it back at a place it knows exactly, and from
// there every sample is the whole render's. This program replaces the
// global operator new with one that can fail a chosen allocation of the
// calling thread, or the next allocation of any other thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "sequencer/sequencer.h"
#include "song/song_reader.h"
#include "support/block_from_text.h"
#include "support/three_patterns.h"
#include "synth/random.h"
#include "vornel/vornel.h"

namespace {

// Allocations of this thread still to succeed before one fails; negative
// when none is to fail.
thread_local long allocationsBeforeFailure = -1;

void failAllocation(long after) { allocationsBeforeFailure = after; }

// Every how many allocations of this thread one fails; 0 for none.
thread_local long failingPeriod = 0;
thread_local long allocationsCounted = 0;

void failEvery(long period)
{
    failingPeriod = period;
    allocationsCounted = 0;
}

// The thread whose next allocation is not to fail when set: the next
// allocation of any other thread fails.
std::atomic<bool> failOnAnotherThread{false};
std::thread::id sparedThread;

// Out of line, so that the compiler does not pair the free with a new.
[[gnu::noinline]] void release(void* memory) { std::free(memory); }

// Whether this allocation is the one to fail.
bool failsNow()
{
    if (failOnAnotherThread.load() && std::this_thread::get_id() != sparedThread &&
        failOnAnotherThread.exchange(false)) {
        return true;
    }
    if (failingPeriod > 0 && ++allocationsCounted % failingPeriod == 0) {
        return true;
    }
    if (allocationsBeforeFailure == 0) {
        allocationsBeforeFailure = -1;
        return true;
    }
    if (allocationsBeforeFailure > 0) {
        --allocationsBeforeFailure;
    }
    return false;
}

}  // namespace

// Every form of new and delete is replaced, so that what one allocates the
// other releases (the sanitizers check that they pair up).
void* operator new(std::size_t size)
{
    if (!failsNow()) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) {
            return memory;
        }
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    if (!failsNow()) {
        if (void* memory = std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align)) {
            return memory;
        }
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept
{
    return operator new(size, nothrow);
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }

namespace {

constexpr std::uint32_t samplesPerRow = 6 * 882;  // tempo 125

std::vector<std::int16_t> wholeRender(const std::vector<std::uint8_t>& block)
{
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto song = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    while (stepRow(sequencer, output.samples, output)) {
    }
    return {output.samples, output.samples + output.sampleCount};
}

// Up to `count` samples, asked for in pieces; the allocation `failAfter`
// allocations on fails (none when negative), and `failed` says whether it
// came.
std::vector<std::int16_t> renderRest(vornel_song* song, std::size_t count, long failAfter = -1,
                                     bool* failed = nullptr)
{
    std::vector<std::int16_t> samples(count);
    std::size_t done = 0;
    failAllocation(failAfter);
    while (done < count) {
        const ptrdiff_t got = vornel_render(song, samples.data() + done, std::min<std::size_t>(1000, count - done));
        if (got <= 0) {
            EXPECT_TRUE(got == 0 || got == -VORNEL_ERROR_MEMORY) << got;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (failed != nullptr) {
        *failed = failAfter >= 0 && allocationsBeforeFailure == -1;
    }
    failAllocation(-1);
    samples.resize(done);
    return samples;
}

}  // namespace

TEST(VornelLibraryOutOfMemory, AfterAFailedRenderOnlyASeekGoesOnAndItGoesOnExactly)
{
    const auto block = blockFromText(threePatterns);
    const std::vector<std::int16_t> whole = wholeRender(block);
    // Places to seek to after the failure, as order entry, row and the row
    // counted through the song: the start, a row the failed render may have
    // passed, and the last row, which lies ahead of any failure.
    struct Place {
        unsigned order;
        unsigned row;
        std::uint32_t songRow;
    };
    const Place places[] = {{0, 0, 0}, {1, 1, 5}, {3, 2, 11}};
    int failures = 0;
    for (long after = 0; after < 60; ++after) {
        for (const Place& place : places) {
            vornel_song* song = vornel_open(block.data(), block.size(), nullptr, nullptr, 0);
            ASSERT_NE(song, nullptr);
            std::vector<std::int16_t> first(samplesPerRow);
            ASSERT_EQ(vornel_render(song, first.data(), first.size()), static_cast<ptrdiff_t>(first.size()));
            bool failed = false;
            const std::vector<std::int16_t> beforeFailure = renderRest(song, whole.size(), after, &failed);
            EXPECT_EQ(beforeFailure, std::vector<std::int16_t>(whole.begin() + samplesPerRow,
                                                               whole.begin() + samplesPerRow +
                                                                   static_cast<std::ptrdiff_t>(beforeFailure.size())))
                << "handed out before the failure " << after;
            if (failed && samplesPerRow + beforeFailure.size() < whole.size()) {
                failures += 1;
                std::int16_t spare = 0;
                EXPECT_EQ(vornel_render(song, &spare, 1), -VORNEL_ERROR_MEMORY)
                    << "rendered on after the failure " << after;
            }
            ASSERT_EQ(vornel_seek(song, place.order, place.row), VORNEL_OK);
            const std::size_t from = std::size_t{place.songRow} * samplesPerRow;
            EXPECT_EQ(renderRest(song, whole.size() - from),
                      std::vector<std::int16_t>(whole.begin() + static_cast<std::ptrdiff_t>(from), whole.end()))
                << "seek to " << place.order << ":" << place.row << " after allocation " << after << " failed";
            vornel_close(song);
        }
    }
    // The allocations of the rows were reached, not only those after.
    EXPECT_GT(failures, 10);
}

TEST(VornelLibraryOutOfMemory, AFailureOnTheHelperThreadEndsTheRenderAsOneOnTheCallersThreadDoes)
{
    if (Sequencer::machineRenderThreads() < 2) {
        GTEST_SKIP() << "the library renders on one thread on this machine";
    }
    // Every channel plays a tree too large for the scratch memory the
    // renderer starts with, so the helper thread allocates as it renders.
    std::string tree = "osc sine freq=440";
    for (int k = 1; k <= 14; ++k) {
        tree += " h" + std::to_string(k) + "=0.01";
    }
    tree += " { 1: pitch }";
    std::string sum = "sum gain=1 {";
    for (int i = 0; i < 4; ++i) {
        sum += " " + std::to_string(i) + ": " + tree;
    }
    sum += " }";
    std::string sums = "sum gain=1 {";
    for (int i = 0; i < 4; ++i) {
        sums += " " + std::to_string(i) + ": " + sum;
    }
    sums += " }";
    const auto block = blockFromText("instrument 1 = sum gain=1 { 0: " + sums + " 1: " + sums + " 2: " + sums +
                                     " 3: " + sums + " }\npattern 0 rows=8\n00 | A-4 01 | C-4 01 | E-4 01 | G-4 01 "
                                     "| A-3 01 | C-3 01 | E-3 01 | G-3 01\ntempo 1000\nvolume 40\norder 0\n");
    const std::vector<std::int16_t> whole = wholeRender(block);
    vornel_song* song = vornel_open(block.data(), block.size(), nullptr, nullptr, 0);
    ASSERT_NE(song, nullptr);
    sparedThread = std::this_thread::get_id();
    failOnAnotherThread = true;
    const std::vector<std::int16_t> beforeFailure = renderRest(song, whole.size());
    const bool failed = !failOnAnotherThread.exchange(false);
    ASSERT_TRUE(failed) << "the helper thread allocated nothing";
    EXPECT_LT(beforeFailure.size(), whole.size());
    EXPECT_EQ(beforeFailure, std::vector<std::int16_t>(whole.begin(),
                                                       whole.begin() + static_cast<std::ptrdiff_t>(beforeFailure.size())));
    std::int16_t spare = 0;
    EXPECT_EQ(vornel_render(song, &spare, 1), -VORNEL_ERROR_MEMORY) << "rendered on after the helper's failure";
    ASSERT_EQ(vornel_seek(song, 0, 0), VORNEL_OK);
    EXPECT_EQ(renderRest(song, whole.size()), whole);
    vornel_close(song);
}

TEST(VornelLibraryOutOfMemory, WithEveryNthAllocationFailingNoWrongSampleLeavesTheLibrary)
{
    // Songs of many notes, retriggers and fades, so that rows allocate.
    const auto block = blockFromText(threePatterns);
    SongReader reader(block.data(), static_cast<std::uint32_t>(block.size()));
    const auto read = readSong(reader);
    restartRandom();
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*read);
    while (stepRow(sequencer, output.samples, output)) {
    }
    const std::vector<std::int16_t> whole(output.samples, output.samples + output.sampleCount);
    std::vector<float> wholeFloat(whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        wholeFloat[i] = static_cast<float>(static_cast<double>(sequencer.mixBuffer[i]) * read->masterVolume / 255.0);
    }
    // With short periods a row never gets rendered whole; with longer ones
    // the song is rendered through failures to its end.
    int failuresMet = 0;
    int completedThroughFailures = 0;
    for (long period : {30L, 45L, 150L}) {
        // However this round ends, the allocations after it succeed.
        struct StopFailing {
            ~StopFailing() { failEvery(0); }
        } stopFailing;
        // Opening takes more allocations than most periods: it is refused
        // for memory, or opens.
        failEvery(period);
        vornel_status status = VORNEL_OK;
        vornel_song* song = vornel_open(block.data(), block.size(), &status, nullptr, 0);
        EXPECT_EQ(status, song != nullptr ? VORNEL_OK : VORNEL_ERROR_MEMORY) << "every " << period;
        failEvery(0);
        if (song == nullptr) {
            song = vornel_open(block.data(), block.size(), nullptr, nullptr, 0);
            ASSERT_NE(song, nullptr);
        }
        failEvery(period);
        // The samples handed out, each held to the whole render's; after a
        // failure, a seek to the row of the next sample (tried until it
        // succeeds), and on from there.
        std::uint32_t at = 0;
        int failures = 0;
        for (int call = 0; call < 400 && at < whole.size(); ++call) {
            std::int16_t samples[1000];
            float floats[1000];
            const bool asFloat = call % 2 == 1;
            const ptrdiff_t got = asFloat ? vornel_render_float(song, floats, 1000) : vornel_render(song, samples, 1000);
            if (got > 0) {
                for (ptrdiff_t i = 0; i < got; ++i) {
                    if (asFloat) {
                        ASSERT_EQ(std::memcmp(&floats[i], &wholeFloat[at + i], sizeof(float)), 0)
                            << "float sample " << at + i << ", every " << period;
                    } else {
                        ASSERT_EQ(samples[i], whole[at + i]) << "sample " << at + i << ", every " << period;
                    }
                }
                at += static_cast<std::uint32_t>(got);
                continue;
            }
            ASSERT_EQ(got, -VORNEL_ERROR_MEMORY) << "the song ended early, every " << period;
            failures += 1;
            const std::uint32_t row = at / samplesPerRow;
            // The order 0 1 2 1 of patterns of 4, 3 and 2 rows.
            const unsigned firstRows[] = {0, 4, 7, 9, 12};
            unsigned entry = 0;
            while (firstRows[entry + 1] <= row) {
                ++entry;
            }
            vornel_status seek = VORNEL_ERROR_MEMORY;
            for (int attempt = 0; attempt < 20 && seek != VORNEL_OK; ++attempt) {
                seek = vornel_seek(song, entry, row - firstRows[entry]);
                ASSERT_TRUE(seek == VORNEL_OK || seek == VORNEL_ERROR_MEMORY) << seek;
                if (seek != VORNEL_OK) {
                    std::int16_t spare = 0;
                    EXPECT_EQ(vornel_render(song, &spare, 1), -VORNEL_ERROR_MEMORY) << "after a failed seek";
                }
            }
            if (seek != VORNEL_OK) {
                break;
            }
            vornel_position position{};
            ASSERT_EQ(vornel_get_position(song, &position), VORNEL_OK);
            at = position.sample;
            ASSERT_EQ(at, row * samplesPerRow);
        }
        failEvery(0);
        vornel_close(song);
        failuresMet += failures;
        completedThroughFailures += at == whole.size() && failures > 0 ? 1 : 0;
    }
    EXPECT_GT(failuresMet, 20);
    EXPECT_GT(completedThroughFailures, 0);
}
