// The block scratch hands out room of any size, aligned and apart from every
// other piece of the round, and grows so that a round like one it has seen
// fits in its buffer.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "synth/block.h"

namespace {

struct Piece {
    float* start;
    std::size_t count;
};

// One round of float requests of these sizes; each piece filled to its end
// (an address-sanitizer build sees a write beyond the room).
std::vector<Piece> round(BlockScratch& scratch, const std::vector<std::size_t>& counts)
{
    scratch.clear();
    std::vector<Piece> pieces;
    for (std::size_t count : counts) {
        float* start = scratch.floats(count);
        std::fill(start, start + count, static_cast<float>(pieces.size()));
        pieces.push_back(Piece{start, count});
    }
    return pieces;
}

constexpr std::size_t bufferFloats = BlockScratch::initialBytes / sizeof(float);

}  // namespace

TEST(BlockScratch, EveryPieceIsAlignedApartAndKeepsWhatWasWritten)
{
    const std::vector<std::vector<std::size_t>> rounds = {
        {0, 1, 3, 128},
        {bufferFloats},
        {bufferFloats + 1},
        {1, bufferFloats},
        {bufferFloats - 16, 17, 5},
        {4 * bufferFloats, 1, 4 * bufferFloats, 7},
        {8 * bufferFloats, 2, 2},
    };
    BlockScratch scratch;
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        const std::vector<Piece> pieces = round(scratch, rounds[r]);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pieces[i].start) % 64, 0u) << "round " << r << " piece " << i;
            const float* first = pieces[i].start;
            const float* last = first + pieces[i].count;
            EXPECT_TRUE(std::all_of(first, last, [i](float value) { return value == static_cast<float>(i); }))
                << "round " << r << " piece " << i << " was overwritten";
        }
    }
}

TEST(BlockScratch, ARoundSeenBeforeFitsInTheBuffer)
{
    // After a round that went beyond the buffer, the same round again takes
    // its pieces one after another from the buffer: no heap memory per block
    // once a song's largest round has come by.
    const std::vector<std::size_t> counts = {bufferFloats / 2, bufferFloats, 48, 3 * bufferFloats};
    BlockScratch scratch;
    round(scratch, counts);
    for (int repeat = 0; repeat < 2; ++repeat) {
        const std::vector<Piece> pieces = round(scratch, counts);
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            const std::size_t before = (pieces[i - 1].count * sizeof(float) + 63) / 64 * 64;
            EXPECT_EQ(reinterpret_cast<std::byte*>(pieces[i].start),
                      reinterpret_cast<std::byte*>(pieces[i - 1].start) + before)
                << "repeat " << repeat << " piece " << i;
        }
    }
}
