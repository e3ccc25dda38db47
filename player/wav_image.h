#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "player/wav_header.h"
#include "sequencer/zeroed_vector.h"

// The WAV image: header and samples in one block. It is held as 16-bit
// values so that the data area is properly typed for the row step; the
// header fills the first 22 of them. Allocated as zeros from the system:
// were the playback ever to overtake the rendering, it would play silence,
// not stale memory; and no page is touched before a row is copied into it.
// The count of samples rendered into it is published for a sound that
// reads the image on another thread.
class WavImage {
public:
    explicit WavImage(std::uint32_t sampleCount)
        : values_(headerValues + std::size_t{sampleCount}), size_(wavHeaderSize + 2 * std::size_t{sampleCount})
    {
        const auto header = wavHeader(sampleCount);
        std::memcpy(values_.data(), header.data(), header.size());
    }

    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(values_.data()); }
    std::size_t size() const { return size_; }
    std::int16_t* data() { return values_.data() + headerValues; }

    // The first `count` samples are in the image (release: they are
    // written before the count can be seen).
    void publishRendered(std::uint32_t count) { rendered_.store(count, std::memory_order_release); }
    const std::atomic<std::uint32_t>& rendered() const { return rendered_; }

private:
    static constexpr std::size_t headerValues = wavHeaderSize / sizeof(std::int16_t);
    ZeroedVector<std::int16_t> values_;
    std::size_t size_;
    std::atomic<std::uint32_t> rendered_{0};
};
