#pragma once

// Where the parts of a song text stand in it, as byte offsets into the text
// the parser was given. An editor changes one part (a cell, a parameter,
// the order list) by replacing its span, and leaves the rest of the text,
// comments and layout included, as the person wrote it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;  // one past the last byte

    bool operator==(const TextSpan&) const = default;
};

struct RowLineMap {
    std::uint8_t row = 0;
    // From the row number to the end of the line's last word; a comment
    // after it is not part of it.
    TextSpan line;
    // Each cell written on the line, channel 0 first: its words, or, for a
    // cell without words, the empty span just after its '|'.
    std::vector<TextSpan> cells;
};

struct PatternMap {
    TextSpan statement;  // from 'pattern' to the end of its last line's last word
    TextSpan rows;  // the value of rows=
    bool hasTracks = false;
    TextSpan tracks;  // the value of tracks=, when written
    std::vector<RowLineMap> lines;  // in row order
};

struct ParameterMap {
    int parameter = 0;  // index into the kind's parameters (song/node_kinds.h)
    TextSpan written;  // from the name to the end of the value
    TextSpan value;
};

struct NodeMap {
    TextSpan kind;  // the kind's word or words ("osc sine")
    TextSpan node;  // from the kind to the end of its last parameter or its '}'
    std::vector<ParameterMap> parameters;  // in the order written
    // The node of each input, as an index into the instrument's nodes; -1
    // for an input that is empty or taken from the library.
    std::array<int, 4> inputs{-1, -1, -1, -1};
};

struct InstrumentMap {
    TextSpan statement;  // from 'instrument' to the end of its tree
    // Where the line the statement begins on ends (at its '\n' or the end of
    // the text), and the comment that ends that line, when there is one.
    std::size_t firstLineEnd = 0;
    bool hasComment = false;
    TextSpan comment;  // from its '#'
    std::vector<NodeMap> nodes;  // depth first, the root first; none for 'empty'
};

// A `library "NAME"` that an instrument takes a tree from.
struct LibraryReferenceMap {
    TextSpan written;  // from 'library' to the name's closing quote
    std::string name;
};

struct SongTextMap {
    std::vector<InstrumentMap> instruments;
    std::vector<LibraryReferenceMap> libraryReferences;  // in the order written
    std::vector<PatternMap> patterns;
    TextSpan order;  // the whole statement, from 'order'
    TextSpan tempo;  // the value
    TextSpan volume;  // the value
};
