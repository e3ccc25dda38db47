#pragma once

// A platform for tests: a clock that moves only when the program pauses
// (by `pauseAdvance` ms, so a test can make the wait end on an exact
// millisecond), Escape presses scripted by the number of the query, and a
// log of every call with copies of the image as it was when playback
// started and when it was stopped.

#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "player/platform.h"

class FakePlatform : public Platform {
public:
    std::uint32_t now = 0;
    std::uint32_t pauseAdvance = 0;  // 0: advance by the pause asked for
    std::set<int> escapeOnQuery;  // 1-based numbers of escapePressed calls that see Escape
    bool soundStarts = true;
    std::uint64_t memory = std::numeric_limits<std::uint64_t>::max();  // what memoryAvailable says

    std::vector<std::string> events;  // "start", "escape?", "pause 50", "stop"
    int escapeQueries = 0;
    std::uint32_t startedAt = 0;
    std::uint32_t stoppedAt = 0;
    std::vector<std::uint8_t> imageAtStart;
    std::vector<std::uint8_t> imageAtStop;

    bool startPlayback(const std::uint8_t* image, std::size_t size) override
    {
        events.push_back("start");
        image_ = image;
        size_ = size;
        startedAt = now;
        imageAtStart.assign(image, image + size);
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
        }
        image_ = nullptr;
    }

    std::uint32_t milliseconds() override { return now; }

    void pause(std::uint32_t ms) override
    {
        events.push_back("pause " + std::to_string(ms));
        now += pauseAdvance != 0 ? pauseAdvance : ms;
    }

    bool escapePressed() override
    {
        events.push_back("escape?");
        escapeQueries += 1;
        return escapeOnQuery.count(escapeQueries) != 0;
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
};
