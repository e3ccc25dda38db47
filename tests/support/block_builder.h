#pragma once

// Builds song blocks byte by byte for reader tests, in the words of the
// format rather than as counted byte arrays:
//
//   auto block = BlockBuilder()
//                    .count(1).leaf(TypeCode::noise).f32(0.5f)   // one instrument
//                    .count(0)                                   // no patterns
//                    .tail({}, 125, 255)                         // order, tempo, volume
//                    .bytes();

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

class BlockBuilder {
public:
    BlockBuilder& byte(int value)
    {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    BlockBuilder& repeat(int value, int times)
    {
        for (int i = 0; i < times; ++i) {
            byte(value);
        }
        return *this;
    }
    BlockBuilder& count(int value) { return byte(value); }
    BlockBuilder& u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) {
            byte(static_cast<int>(value >> shift & 0xff));
        }
        return *this;
    }
    BlockBuilder& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }

    // A node's type code; its four input records and parameters follow.
    BlockBuilder& node(std::uint32_t typeCode) { return byte(static_cast<int>(typeCode)); }
    // A node with four empty inputs; its parameters follow.
    BlockBuilder& leaf(std::uint32_t typeCode) { return node(typeCode).repeat(0, 4); }
    BlockBuilder& emptyNode() { return byte(0); }
    // A two-byte presence mask, entry 0 in bit 0.
    BlockBuilder& mask16(std::uint16_t bits) { return byte(bits & 0xff).byte(bits >> 8); }

    // A cell record: flags then the given field bytes.
    BlockBuilder& cell(int flags, std::initializer_list<int> fields = {})
    {
        byte(flags);
        for (int field : fields) {
            byte(field);
        }
        return *this;
    }

    // Order length and entries, tempo (low byte first) and master volume.
    BlockBuilder& tail(std::initializer_list<int> order, int tempo, int masterVolume)
    {
        byte(static_cast<int>(order.size()));
        for (int entry : order) {
            byte(entry);
        }
        return byte(tempo & 0xff).byte(tempo >> 8).byte(masterVolume);
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};
