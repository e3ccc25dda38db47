#include "player/wav_header.h"

#include <cstring>

#include "synth/sample_rate.h"

namespace {

void put32(std::uint8_t* at, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte) {
        at[byte] = static_cast<std::uint8_t>(value >> (8 * byte));
    }
}

void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void putTag(std::uint8_t* at, const char (&tag)[5])
{
    std::memcpy(at, tag, 4);
}

}  // namespace

std::array<std::uint8_t, wavHeaderSize> wavHeader(std::uint32_t sampleCount)
{
    constexpr std::uint16_t blockAlign = 2;  // one channel, two bytes a sample
    const std::uint32_t dataSize = sampleCount * 2u;

    std::array<std::uint8_t, wavHeaderSize> header{};
    std::uint8_t* h = header.data();
    putTag(h + 0, "RIFF");
    put32(h + 4, dataSize + 36u);
    putTag(h + 8, "WAVE");
    putTag(h + 12, "fmt ");
    put32(h + 16, 16);  // size of the format chunk
    put16(h + 20, 1);   // PCM
    put16(h + 22, 1);   // mono
    put32(h + 24, sampleRate);
    put32(h + 28, sampleRate * blockAlign);
    put16(h + 32, blockAlign);
    put16(h + 34, 16);  // bits per sample
    putTag(h + 36, "data");
    put32(h + 40, dataSize);
    return header;
}

std::array<std::uint8_t, wavHeaderSize> stereoWavHeader(std::uint32_t frames)
{
    // The sizes of as many mono samples as the two sides hold; two channels,
    // four bytes a frame.
    std::array<std::uint8_t, wavHeaderSize> header = wavHeader(2u * frames);
    std::uint8_t* h = header.data();
    put16(h + 22, 2);
    put32(h + 28, sampleRate * 4u);
    put16(h + 32, 4);
    return header;
}
