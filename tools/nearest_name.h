#pragma once

#include <string>
#include <vector>

// The name a mistyped word most likely meant: the one fewest edits away
// (a letter added, dropped, changed, or two neighbours swapped), if that is
// at most a third of the word's letters, rounded up, and at least one;
// empty when no name is that near.
std::string nearestName(const std::string& typed, const std::vector<std::string>& names);
