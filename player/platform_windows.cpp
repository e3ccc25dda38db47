#include <windows.h>
#include <mmsystem.h>

#include "player/memory_budget.h"
#include "player/system_platform.h"

namespace {

// The system's own asynchronous playback of a WAV image in memory, its
// millisecond clock, Sleep and the Escape key state.
class WindowsPlatform final : public Platform {
public:
    ~WindowsPlatform() override { stopPlayback(); }

    bool startPlayback(const std::uint8_t* image, std::size_t) override
    {
        return PlaySoundA(reinterpret_cast<LPCSTR>(image), nullptr, SND_MEMORY | SND_ASYNC) != FALSE;
    }

    // Playing no image stops the one that plays.
    void stopPlayback() override { PlaySoundA(nullptr, nullptr, 0); }

    std::uint32_t milliseconds() override { return timeGetTime(); }
    void pause(std::uint32_t ms) override { Sleep(ms); }
    bool escapePressed() override { return GetAsyncKeyState(VK_ESCAPE) != 0; }
    std::uint64_t memoryAvailable() override { return systemMemoryAvailable(); }
};

}  // namespace

std::unique_ptr<Platform> createSystemPlatform() { return std::make_unique<WindowsPlatform>(); }
