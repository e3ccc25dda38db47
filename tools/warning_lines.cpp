/*
 * Formats song warnings as "NAME: warning: text" lines: printSongWarnings prints them all, and
 * songWarningSummary folds them into the first line with a count of the rest.
 */
#include "tools/warning_lines.h"

#include <ostream>

#include "song/song_warnings.h"

namespace {

std::string warningLine(const std::string& name, const SongWarning& warning)
{
    return name + ": warning: " + songWarningText(warning);
}

}  // namespace

void printSongWarnings(std::ostream& out, const std::string& name, const Song& song)
{
    for (const SongWarning& warning : checkSongWarnings(song)) {
        out << warningLine(name, warning) << '\n';
    }
    // Flushed once after all lines, so they appear before whatever is written next.
    out.flush();
}

std::string songWarningSummary(const std::string& name, const Song& song)
{
    const std::vector<SongWarning> warnings = checkSongWarnings(song);
    if (warnings.empty()) {
        return {};
    }
    std::string line = warningLine(name, warnings.front());
    // Three warnings give the first line plus "(and 2 more warnings: ...)"; two warnings give "1
    // more warning".
    const std::size_t others = warnings.size() - 1;
    if (others > 0) {
        line += " (and " + std::to_string(others) + (others == 1 ? " more warning" : " more warnings") +
                ": vornel info " + name + " lists them)";
    }
    return line;
}
