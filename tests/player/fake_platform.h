#pragma once

// A platform for tests: a clock that moves only when the program pauses
// (by `pauseAdvance` ms, so a test can make the wait end on an exact
// millisecond), Escape presses scripted by the number of the query, and a
// log of every call with copies of the image as it was when playback
// started and when it was stopped, and the count of rendered samples that
// the program had published then and at every Escape query. Its sound stream plays in real time by
// that clock and keeps every sample it will have played (of one channel or
// two, up to the device's channels); keys are typed at scripted times.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "player/platform.h"
#include "player/real_time_pace.h"

// Plays by the fake clock. `samples` holds, by stream position, every
// frame played or still to play (its channels interleaved): dropped frames
// leave it.
class FakeStream final : public SoundStream {
public:
    explicit FakeStream(const std::uint32_t& now, unsigned channels = 1) : SoundStream(channels), now_(now) {}

    void write(const std::int16_t* data, std::size_t frames) override
    {
        if (!samples.empty() && pace_.update(written(), time()) >= written()) {
            ranDry += 1;
        }
        samples.insert(samples.end(), data, data + frames * channels());
        pace_.update(written(), time());
    }

    std::uint64_t played() override { return pace_.update(written(), time()); }

    std::uint64_t dropQueued() override
    {
        const std::uint64_t played = pace_.update(written(), time());
        samples.resize(std::min<std::uint64_t>(written(), played + deviceHolds) * channels());
        pace_.dropUnplayed();
        drops += 1;
        return written();
    }

    // The frames written.
    std::uint64_t written() const { return samples.size() / channels(); }

    // One channel of the frames written.
    std::vector<std::int16_t> channel(unsigned which) const
    {
        std::vector<std::int16_t> side;
        for (std::size_t i = which; i < samples.size(); i += channels()) {
            side.push_back(samples[i]);
        }
        return side;
    }

    std::vector<std::int16_t> samples;
    int drops = 0;
    // Writes that came after everything written before had been played:
    // the sound stopped for a moment.
    int ranDry = 0;
    // Frames written that a drop keeps, as a device keeps what it holds.
    std::uint64_t deviceHolds = 0;

private:
    std::uint64_t time() const { return std::uint64_t{now_} * 1000u; }

    const std::uint32_t& now_;
    RealTimePace pace_;
};

class FakePlatform : public Platform {
public:
    std::uint32_t now = 0;
    std::uint32_t pauseAdvance = 0;  // 0: advance by the pause asked for
    // Moves the clock on at every reading too, as work takes time.
    std::uint32_t advancePerReading = 0;
    std::set<int> escapeOnQuery;  // 1-based numbers of escapePressed calls that see Escape
    bool soundStarts = true;
    unsigned deviceChannels = 2;  // the most channels a stream may have
    // Keys typed, by the clock's time: each is read once the clock has
    // reached it.
    std::multimap<std::uint32_t, KeyPress> keysAt;
    std::uint64_t memory = std::numeric_limits<std::uint64_t>::max();  // what memoryAvailable says

    std::vector<std::string> events;  // "start", "escape?", "pause 50", "stop"
    int escapeQueries = 0;
    std::uint32_t startedAt = 0;
    std::uint32_t stoppedAt = 0;
    std::vector<std::uint8_t> imageAtStart;
    std::vector<std::uint8_t> imageAtStop;
    std::uint32_t renderedAtStart = 0;
    std::vector<std::uint32_t> renderedAtQueries;  // while the image plays
    std::uint32_t renderedAtStop = 0;

    bool startPlayback(const std::uint8_t* image, std::size_t size,
                       const std::atomic<std::uint32_t>& rendered) override
    {
        events.push_back("start");
        image_ = image;
        size_ = size;
        rendered_ = &rendered;
        startedAt = now;
        imageAtStart.assign(image, image + size);
        renderedAtStart = rendered.load(std::memory_order_acquire);
        return soundStarts;
    }

    // Reads the whole image: if it had been released already, the
    // sanitizer build reports it.
    void stopPlayback() override
    {
        events.push_back("stop");
        stoppedAt = now;
        if (image_ != nullptr) {
            imageAtStop.assign(image_, image_ + size_);
            renderedAtStop = rendered_->load(std::memory_order_acquire);
        }
        image_ = nullptr;
        rendered_ = nullptr;
    }

    std::uint32_t milliseconds() override
    {
        now += advancePerReading;
        return now;
    }

    void pause(std::uint32_t ms) override
    {
        events.push_back("pause " + std::to_string(ms));
        now += pauseAdvance != 0 ? pauseAdvance : ms;
    }

    bool escapePressed() override
    {
        events.push_back("escape?");
        escapeQueries += 1;
        if (rendered_ != nullptr) {
            renderedAtQueries.push_back(rendered_->load(std::memory_order_acquire));
        }
        return escapeOnQuery.count(escapeQueries) != 0;
    }

    std::unique_ptr<SoundStream> openStream(unsigned channels) override
    {
        events.push_back("open stream");
        if (!soundStarts || channels > deviceChannels) {
            return nullptr;
        }
        return std::make_unique<FakeStream>(now, channels);
    }

    KeyPress nextKey() override
    {
        if (keysAt.empty() || keysAt.begin()->first > now) {
            return KeyPress{};
        }
        const KeyPress key = keysAt.begin()->second;
        keysAt.erase(keysAt.begin());
        return key;
    }
    std::uint64_t memoryAvailable() override { return memory; }

    // The samples of a copied image (after its 44-byte header).
    static std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& image)
    {
        std::vector<std::int16_t> samples((image.size() - 44) / 2);
        std::memcpy(samples.data(), image.data() + 44, samples.size() * 2);
        return samples;
    }

private:
    const std::uint8_t* image_ = nullptr;
    std::size_t size_ = 0;
    const std::atomic<std::uint32_t>* rendered_ = nullptr;
};
