/*
 * Suggests a name for a mistyped word. The edit distance comes from a table over prefixes that
 * also counts swapping two neighbouring letters as one edit. nearestName compares the word with
 * each candidate and returns the closest one within a limit that grows with the word's length.
 */
#include "tools/nearest_name.h"

#include <algorithm>

namespace {

// Edits from one word to the other, a swap of neighbours counting as one.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // d[i][j] holds the distance between the first i letters of a and the first j letters of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // For example, "tmepo" and "tempo" reach distance 1 through this step rather than 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearestName(const std::string& typed, const std::vector<std::string>& names)
{
    // (n + 2) / 3 is n/3 rounded up: a 5-letter word allows 2 edits, and a 1-letter word allows 1.
    const std::size_t allowed = std::max<std::size_t>(1, (typed.size() + 2) / 3);
    std::string nearest;
    // Starting just above the limit means only names within it can win; with the strict <, ties go
    // to the name listed first.
    std::size_t best = allowed + 1;
    for (const std::string& name : names) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}
