// A failed allocation of the song's buffers is one line and status 1, never
// a crash: this program replaces the global operator new with one that
// fails every request from a set size on (each form of new and delete is
// replaced, so that the sanitizers see them pair up).
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>

#include "fake_platform.h"
#include "player/player.h"
#include "support/recorded_lines.h"
#include "test_songs.h"

namespace {

std::size_t failFrom = std::numeric_limits<std::size_t>::max();

}  // namespace

void* operator new(std::size_t size)
{
    if (size >= failFrom) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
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

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

TEST(PlayerAllocationFailure, IsOneLineAndStatus1)
{
    // 100 rows at tempo 100: 661200 samples, a mix buffer of 2.6 MB.
    const auto block = heldToneSong(100, 100);
    FakePlatform platform;
    RecordedLines console;
    RecordedLines errors;
    PlayerSettings settings = verbosePlayerSettings();
    settings.console = &console;
    settings.errors = &errors;

    failFrom = 1 << 20;
    const int status = playSongBlock(block.data(), static_cast<std::uint32_t>(block.size()), platform, settings);
    failFrom = std::numeric_limits<std::size_t>::max();

    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors.text, "not enough memory to play the song\n");
    EXPECT_EQ(console.text, "");
    EXPECT_TRUE(platform.events.empty()) << "the sound was started";
}
