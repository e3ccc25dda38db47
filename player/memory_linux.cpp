/*
 * Finds how much memory the process can still allocate on Linux: MemAvailable from /proc/meminfo,
 * and the room left under the RLIMIT_AS address-space limit, taking the smaller. A source that
 * cannot be read counts as no bound.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "player/memory_budget.h"

namespace {

constexpr std::uint64_t unknown = std::numeric_limits<std::uint64_t>::max();

// MemAvailable of /proc/meminfo: what can be allocated without swapping.
std::uint64_t physicalMemoryAvailable()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) {
        return unknown;
    }
    std::uint64_t available = unknown;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kilobytes = 0;
        // Lines other than MemAvailable fail the scan and are skipped; the value is in kibibytes,
        // hence the factor 1024.
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            available = static_cast<std::uint64_t>(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return available;
}

// The room left under the address-space limit (ulimit -v): the limit less
// the address space the process already takes.
std::uint64_t addressSpaceLeft()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return unknown;
    }
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr) {
        return unknown;
    }
    unsigned long long pages = 0;
    // The first field of statm is the process's total size in pages.
    const bool read = std::fscanf(file, "%llu", &pages) == 1;
    std::fclose(file);
    if (!read) {
        return unknown;
    }
    const std::uint64_t used = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    // A process already past its limit gets 0 rather than an unsigned wrap.
    return cap > used ? cap - used : 0;
}

}  // namespace

std::uint64_t systemMemoryAvailable()
{
    // An unknown source is UINT64_MAX, so min returns the other; with both unknown the result
    // stays UINT64_MAX.
    return std::min(physicalMemoryAvailable(), addressSpaceLeft());
}
