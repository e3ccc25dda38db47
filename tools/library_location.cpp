/*
 * Works out where the tool looks for its library. The candidates come from the VORNEL_LIBRARY
 * list, then two places relative to the running program's folder, then an optional path fixed at
 * build time. Only candidates that are existing directories are kept, in that order. toolLibrary
 * builds one FolderLibrary over them on its first call and returns it from then on.
 */
#include "tools/library_location.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
constexpr char listSeparator = ';';
#else
constexpr char listSeparator = ':';
#endif

bool isFolder(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes unreadable paths count as "not a folder" instead of throwing;
    // empty entries from "a::b" are dropped here.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

// The folder that holds the running program, or empty when it cannot be
// told.
std::filesystem::path programFolder()
{
    std::error_code error;
#ifdef _WIN32
    std::string path(4096, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // Length 0 means the call failed. A length equal to the buffer size means the path was
    // truncated. Either way no folder is reported.
    if (length == 0 || length >= path.size()) {
        return {};
    }
    path.resize(length);
    const std::filesystem::path program(path);
#else
    // Where /proc/self/exe cannot be read, the error path returns empty, and the two
    // program-relative candidates are skipped.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
#endif
    return program.parent_path();
}

}  // namespace

std::vector<std::string> libraryFolders()
{
    std::vector<std::string> candidates;
    if (const char* listed = std::getenv("VORNEL_LIBRARY")) {
        std::string rest = listed;
        while (true) {
            // For example, "a:b" yields "a" and then "b"; a trailing ':' yields an empty
            // candidate, which isFolder later discards.
            const std::size_t separator = rest.find(listSeparator);
            candidates.push_back(rest.substr(0, separator));
            if (separator == std::string::npos) {
                break;
            }
            rest = rest.substr(separator + 1);
        }
    }
    const std::filesystem::path program = programFolder();
    if (!program.empty()) {
        candidates.push_back((program / "library").string());
        candidates.push_back((program / ".." / "share" / "vornel" / "library").string());
    }
#ifdef VORNEL_SOURCE_LIBRARY
    candidates.push_back(VORNEL_SOURCE_LIBRARY);
#endif
    std::vector<std::string> folders;
    for (const std::string& candidate : candidates) {
        if (isFolder(candidate)) {
            folders.push_back(candidate);
        }
    }
    return folders;
}

const FolderLibrary& toolLibrary()
{
    // A function-local static is initialised once, even under threads, so changes to the
    // environment after the first call are not seen.
    static const FolderLibrary library(libraryFolders());
    return library;
}
