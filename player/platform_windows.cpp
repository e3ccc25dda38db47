#include <windows.h>
#include <conio.h>
#include <mmsystem.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "player/memory_budget.h"
#include "player/system_platform.h"
#include "player/windows_playback.h"
#include "synth/sample_rate.h"

namespace {

// A SoundStream through the system's wave output: each write becomes one
// buffer queued on the device, released once it has played.
class WaveOutStream final : public SoundStream {
public:
    static std::unique_ptr<WaveOutStream> open(unsigned channels)
    {
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(channels);
        format.nSamplesPerSec = sampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(2 * channels);
        format.nAvgBytesPerSec = sampleRate * 2 * channels;
        HWAVEOUT device = nullptr;
        if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            return nullptr;
        }
        return std::unique_ptr<WaveOutStream>(new WaveOutStream(device, channels));
    }

    ~WaveOutStream() override
    {
        waveOutReset(device_);
        releasePlayed();
        waveOutClose(device_);
    }

    void write(const std::int16_t* samples, std::size_t frames) override
    {
        releasePlayed();
        auto buffer = std::make_unique<Buffer>();
        buffer->samples.assign(samples, samples + frames * channels());
        buffer->header.lpData = reinterpret_cast<LPSTR>(buffer->samples.data());
        buffer->header.dwBufferLength = static_cast<DWORD>(buffer->samples.size() * sizeof(std::int16_t));
        waveOutPrepareHeader(device_, &buffer->header, sizeof(WAVEHDR));
        waveOutWrite(device_, &buffer->header, sizeof(WAVEHDR));
        buffers_.push_back(std::move(buffer));
        written_ += frames;
    }

    std::uint64_t played() override
    {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        waveOutGetPosition(device_, &time, sizeof time);
        // TIME_SAMPLES counts frames; bytes hold 2 per channel in a frame.
        const std::uint64_t sinceReset = time.wType == TIME_SAMPLES ? time.u.sample : time.u.cb / (2 * channels());
        return std::min(base_ + sinceReset, written_);
    }

    // The wave output cannot keep what it already holds: it drops all.
    std::uint64_t dropQueued() override
    {
        const std::uint64_t reached = played();
        waveOutReset(device_);  // the position starts again from 0
        releasePlayed();
        base_ = reached;
        written_ = reached;
        return reached;
    }

private:
    struct Buffer {
        WAVEHDR header{};
        std::vector<std::int16_t> samples;
    };

    WaveOutStream(HWAVEOUT device, unsigned channels) : SoundStream(channels), device_(device) {}

    void releasePlayed()
    {
        while (!buffers_.empty() && (buffers_.front()->header.dwFlags & WHDR_DONE) != 0) {
            waveOutUnprepareHeader(device_, &buffers_.front()->header, sizeof(WAVEHDR));
            buffers_.pop_front();
        }
    }

    HWAVEOUT device_;
    std::deque<std::unique_ptr<Buffer>> buffers_;
    std::uint64_t base_ = 0;  // stream position at the last reset
    std::uint64_t written_ = 0;
};

// The system's own asynchronous playback of a WAV image in memory, its
// millisecond clock, Sleep, the Escape key state and the console's keys.
class WindowsPlatform final : public WindowsPlayback<Platform> {
public:
    std::unique_ptr<SoundStream> openStream(unsigned channels) override { return WaveOutStream::open(channels); }

    KeyPress nextKey() override
    {
        constexpr int escape = 27;
        // Arrows and other special keys come as a prefix and a scan code.
        constexpr int prefixA = 0;
        constexpr int prefixB = 0xe0;
        constexpr int leftScan = 75;
        constexpr int rightScan = 77;
        while (_kbhit() != 0) {
            const int c = _getch();
            if (c == prefixA || c == prefixB) {
                const int scan = _getch();
                if (scan == leftScan) {
                    return KeyPress::of(KeyPress::Kind::left);
                }
                if (scan == rightScan) {
                    return KeyPress::of(KeyPress::Kind::right);
                }
                continue;
            }
            if (c == escape) {
                return KeyPress::of(KeyPress::Kind::escape);
            }
            if (c >= 0x20 && c < 0x7f) {
                return KeyPress::text(static_cast<char>(c));
            }
        }
        return KeyPress{};
    }
    std::uint64_t memoryAvailable() override { return systemMemoryAvailable(); }
};

}  // namespace

std::unique_ptr<Platform> createSystemPlatform() { return std::make_unique<WindowsPlatform>(); }
