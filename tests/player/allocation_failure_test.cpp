// A failed allocation of the song's buffers is one line and status 1, never
// a crash, and the memory check before rendering asks for at least what
// rendering holds: this program replaces the global operator new with one
// that fails every request from a set size on and counts the bytes held
// (each form of new and delete is replaced, so that the sanitizers see them
// pair up), and calloc, from which the whole-song buffers come, with one
// that fails from the same size and counts what it gives.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include "fake_platform.h"
#include "player/memory_budget.h"
#include "player/player.h"
#include "support/random_song.h"
#include "synth/random.h"
#include "test_songs.h"

namespace {

std::size_t failFrom = std::numeric_limits<std::size_t>::max();

// Bytes held by operator new now, and the most held since the last reset.
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> mostHeld{0};

void* counted(void* memory)
{
    const auto now = held += static_cast<std::int64_t>(malloc_usable_size(memory));
    std::int64_t most = mostHeld.load();
    while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
    }
    return memory;
}

void release(void* memory)
{
    if (memory != nullptr) {
        held -= static_cast<std::int64_t>(malloc_usable_size(memory));
        std::free(memory);
    }
}

}  // namespace

void* operator new(std::size_t size)
{
    if (size >= failFrom) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return counted(memory);
    }
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (size >= failFrom) {
        throw std::bad_alloc();
    }
    const auto align = static_cast<std::size_t>(alignment);
    if (void* memory = std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align)) {
        return counted(memory);
    }
    throw std::bad_alloc();
}

void operator delete(void* memory, std::align_val_t) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    release(memory);
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// Built on malloc, which this program keeps. Its blocks go back through
// free, which is not replaced: they stay counted as held, so a case that
// measures holds everything it callocs until its end (the whole-song
// buffers are allocated once per render).
extern "C" void* calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
        return nullptr;
    }
    const std::size_t total = count * size;
    if (total >= failFrom) {
        return nullptr;
    }
    void* memory = std::malloc(total == 0 ? 1 : total);
    if (memory != nullptr) {
        std::memset(memory, 0, total);
        counted(memory);
    }
    return memory;
}

void operator delete(void* memory) noexcept
{
    release(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    release(memory);
}

void operator delete[](void* memory) noexcept
{
    release(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    release(memory);
}

TEST(PlayerAllocationFailure, IsOneLineAndStatus1)
{
    // 100 rows at tempo 100: 661200 samples, a mix buffer of 2.6 MB.
    const auto block = heldToneSong(100, 100);
    FakePlatform platform;
    std::ostringstream console;
    std::ostringstream errors;
    PlayerSettings settings = verbosePlayerSettings();
    settings.console = &console;
    settings.errors = &errors;

    failFrom = 1 << 20;
    const int status = playSongBlock(block.data(), static_cast<std::uint32_t>(block.size()), platform, settings);
    failFrom = std::numeric_limits<std::size_t>::max();

    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.str(), "not enough memory to play the song\n");
    EXPECT_EQ(console.str(), "");
    EXPECT_TRUE(platform.events.empty()) << "the sound was started";
}

TEST(RenderMemoryNeed, CoversWhatRenderingHolds)
{
    // From the loaded song on: the sequencer's buffers and the image (the
    // samples' share), the trees' copies and the block renderer's memory
    // (the instruments' share), on one thread and on two, for songs of
    // every shape, slow tempos (rows rendered a tick at a time, noise
    // drawn ahead for long rows) and retriggers among them.
    std::vector<std::pair<std::string, std::unique_ptr<Song>>> songs;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        songs.emplace_back("seed " + std::to_string(seed), random_song::randomSong(seed));
    }
    const std::pair<const char*, random_song::Shape> shapes[] = {
        {"wide", random_song::Shape::wide}, {"deep", random_song::Shape::deep}, {"huge", random_song::Shape::huge}};
    for (const auto& [name, shape] : shapes) {
        for (std::uint32_t seed = 0; seed < 3; ++seed) {
            random_song::Options options;
            options.shape = shape;
            songs.emplace_back(std::string(name) + " " + std::to_string(seed), random_song::randomSong(seed, options));
        }
    }
    songs.emplace_back("300 oscillators on every channel", songOf(enormousInstrumentSong(300)));
    for (const auto& [name, song] : songs) {
        const RenderMemoryNeed need = renderMemoryNeed(*song);
        for (unsigned threads : {1u, 2u}) {
            restartRandom();
            mostHeld = held.load();
            const std::int64_t before = held;
            {
                Sequencer sequencer;
                sequencer.setRenderThreads(threads);
                const RenderOutput output = sequencer.start(*song);
                std::vector<std::int16_t> image(output.sampleCount + 22);
                while (stepRow(sequencer, image.data() + 22, output)) {
                }
            }
            const auto most = static_cast<std::uint64_t>(mostHeld - before);
            EXPECT_LE(most, need.total()) << name << ", " << threads << " thread(s): " << need.samples
                                          << " for the samples, " << need.instruments << " for the instruments";
        }
    }
}
