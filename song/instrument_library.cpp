/*
 * Finds library instruments on disk. isLibraryName checks the name before FolderLibrary puts it
 * into a path. The folders are then tried in order, and the first instruments/NAME.txt that opens
 * is read whole.
 */
#include "song/instrument_library.h"

#include <fstream>
#include <iterator>

bool isLibraryName(std::string_view name)
{
    // Only lower-case letters, digits, '-' and '_' pass the loop below, so no '/' or '.' can reach
    // the built path.
    if (name.empty() || name.size() > 64 || name.front() == '-') {
        return false;
    }
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool FolderLibrary::findInstrument(const std::string& name, std::string& text, std::string& source,
                                   std::string& reason) const
{
    if (!isLibraryName(name)) {
        reason = "not a library name";
        return false;
    }
    for (const std::string& folder : folders_) {
        const std::string path = folder + "/instruments/" + name + ".txt";
        std::ifstream file(path, std::ios::binary);
        // A folder without the file is skipped rather than failing, so a later folder can still
        // supply it.
        if (!file) {
            continue;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // bad() flags a read error only; reaching the end of the file is the normal way out.
        if (file.bad()) {
            reason = path + ": cannot be read";
            return false;
        }
        source = path;
        return true;
    }
    if (folders_.empty()) {
        reason = "no instrument library was found (set VORNEL_LIBRARY to its folder)";
    } else {
        // Only the first folder is named, with "and others" when there are more.
        reason = "no such instrument in the library (" + folders_.front() + (folders_.size() > 1 ? " and others" : "") +
                 ")";
    }
    return false;
}
