#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "player/wav_header.h"

// The WAV image: header and samples in one block. It is held as 16-bit
// values so that the data area is properly typed for the row step; the
// header fills the first 22 of them. Allocated cleared: were the playback
// ever to overtake the rendering, it would play silence, not stale memory.
class WavImage {
public:
    explicit WavImage(std::uint32_t sampleCount)
        : values_(std::make_unique<std::int16_t[]>(headerValues + std::size_t{sampleCount})),
          size_(wavHeaderSize + 2 * std::size_t{sampleCount})
    {
        const auto header = wavHeader(sampleCount);
        std::memcpy(values_.get(), header.data(), header.size());
    }

    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(values_.get()); }
    std::size_t size() const { return size_; }
    std::int16_t* data() { return values_.get() + headerValues; }

private:
    static constexpr std::size_t headerValues = wavHeaderSize / sizeof(std::int16_t);
    std::unique_ptr<std::int16_t[]> values_;
    std::size_t size_;
};
