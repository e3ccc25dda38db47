/*
 * Builds the JSON index of a single library folder. The three parts always appear, in a fixed
 * order, and each entry becomes an object whose strings are escaped by appendJsonString. The text
 * is built by hand with newlines and indentation.
 */
#include "tools/library_index.h"

#include <filesystem>
#include <vector>

#include "song/json_text.h"
#include "tools/library_listing.h"

namespace {

void appendEntry(std::string& out, const std::string& folder, const LibraryEntry& entry)
{
    // lexically_relative is purely textual, which gives a path such as "instruments/NAME.txt";
    // generic_string uses '/' on Windows too.
    const std::string file = std::filesystem::path(entry.path).lexically_relative(folder).generic_string();
    out += "{\"name\": ";
    appendJsonString(out, entry.name);
    out += ", \"kind\": ";
    appendJsonString(out, entry.kind);
    out += ", \"description\": ";
    appendJsonString(out, entry.description);
    out += ", \"file\": ";
    appendJsonString(out, file);
    out += "}";
}

}  // namespace

std::string libraryIndexJson(const std::string& folder)
{
    std::string out = "{";
    // Each separator is empty before the first item and a comma afterwards, so the JSON has no
    // trailing commas; an empty part becomes "[\n  ]".
    const char* separator = "";
    for (const char* part : {"instruments", "songs", "templates"}) {
        out += separator;
        out += "\n  \"";
        out += part;
        out += "\": [";
        const char* between = "";
        for (const LibraryEntry& entry : libraryEntries({folder}, part)) {
            out += between;
            out += "\n    ";
            appendEntry(out, folder, entry);
            between = ",";
        }
        out += "\n  ]";
        separator = ",";
    }
    return out + "\n}\n";
}
