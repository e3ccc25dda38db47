#pragma once

#include <cstdint>

class Instrument;

// What one playing copy of an instrument tree takes, for the memory check
// before a song is rendered: its nodes, and the working memory that
// rendering it by blocks of `blockLength` samples asks for in one block
// (the nodes' buffers, and the phase bank's rows for each oscillator's
// harmonics, with the steps of every sample where its frequency may change
// within a block: through its frequency input, or through the note's pitch
// when `pitchMoves`, the song having effects that move it sample by
// sample). Upper bounds.
struct TreeMemory {
    std::uint64_t nodes = 0;
    std::uint64_t blocks = 0;
    // Its noise nodes: their draws are made ahead for a row.
    std::uint64_t noiseNodes = 0;
};

TreeMemory treeMemory(const Instrument& root, std::uint32_t blockLength, bool pitchMoves);
