#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "synth/sample_rate.h"

// The Windows side of playing a WAV image: the system's own asynchronous
// playback of the image in memory, its millisecond clock, Sleep and the
// Escape key state. Written over the interface it implements, so that the
// full platform (Platform) and the size-first players' (PlaybackPlatform)
// share it.
template <class Interface>
class WindowsPlayback : public Interface {
public:
    // Wine queues about two thirds of a second as it starts; a second
    // leaves room for the system's own buffering.
    WindowsPlayback() { this->readAheadSamples = sampleRate; }
    ~WindowsPlayback() override { stopPlayback(); }

    // The system reads the image by itself, a few buffers ahead of the
    // sound: it counts on the rows rendered before (readAheadSamples) and on
    // rendering faster than the sound plays.
    bool startPlayback(const std::uint8_t* image, std::size_t, const std::atomic<std::uint32_t>&) override
    {
        return PlaySoundA(reinterpret_cast<LPCSTR>(image), nullptr, SND_MEMORY | SND_ASYNC) != FALSE;
    }

    // Playing no image stops the one that plays.
    void stopPlayback() override { PlaySoundA(nullptr, nullptr, 0); }

    std::uint32_t milliseconds() override { return timeGetTime(); }
    void pause(std::uint32_t ms) override { Sleep(ms); }
    bool escapePressed() override { return GetAsyncKeyState(VK_ESCAPE) != 0; }
};
