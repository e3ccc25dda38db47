#include "tools/library_location.h"

#include <sys/stat.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
constexpr char listSeparator = ';';
constexpr const char* pathSeparators = "/\\";
#else
constexpr char listSeparator = ':';
constexpr const char* pathSeparators = "/";
#endif

bool isFolder(const std::string& path)
{
    struct stat info{};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder that holds the running program, or "" when it cannot be told.
std::string programFolder()
{
    std::string path(4096, '\0');
#ifdef _WIN32
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) {
        return "";
    }
#else
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return "";
    }
#endif
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.find_last_of(pathSeparators);
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> libraryFolders()
{
    std::vector<std::string> candidates;
    if (const char* listed = std::getenv("VORNEL_LIBRARY")) {
        std::string rest = listed;
        while (true) {
            const std::size_t separator = rest.find(listSeparator);
            candidates.push_back(rest.substr(0, separator));
            if (separator == std::string::npos) {
                break;
            }
            rest = rest.substr(separator + 1);
        }
    }
    const std::string program = programFolder();
    if (!program.empty()) {
        candidates.push_back(program + "/library");
        candidates.push_back(program + "/../share/vornel/library");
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
    static const FolderLibrary library(libraryFolders());
    return library;
}
