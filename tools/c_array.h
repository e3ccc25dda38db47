#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A song block as C source that a program embeds with one #include: the
// array `name` of the block's bytes and `name_length`, the song's name in
// a comment, and an include guard. Valid C and C++.
std::string songBlockAsC(const std::vector<std::uint8_t>& block, const std::string& songName,
                         const std::string& name);

// The array's name for an output path: the file's name without its
// extension, each character that cannot be in a C name made '_' (and '_'
// before a leading digit); "song" for standard output ("-").
std::string cArrayName(const std::string& outputPath);
