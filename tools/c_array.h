#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A song block as C source that a program embeds with one #include: the
// array `name` of the block's bytes and `name_length`, the song's name in
// a comment, and an include guard. Valid C and C++.
std::string songBlockAsC(const std::vector<std::uint8_t>& block, const std::string& songName,
                         const std::string& name);

// The array's name for an output path: "vornel_song_" and the file's name
// without its extension, each run of characters that cannot be in a C name
// made one '_' and none left at the end (so 2nd-song.h gives
// vornel_song_2nd_song and int.h vornel_song_int); "vornel_song_block" for
// standard output ("-") and a name of no such character. Always a valid C and C++ name that neither
// language reserves.
std::string cArrayName(const std::string& outputPath);

// Why `name` cannot be the array's name (--name): empty when it can. It
// must be a C name, no keyword of C or C++, not reserved (a leading '_',
// or "__", also in IDENT_length), and not in the library's "vornel_" names.
std::string cNameProblem(const std::string& name);
