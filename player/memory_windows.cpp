/*
 * Takes the smaller of free physical memory and the process's free virtual address space, or
 * UINT64_MAX when the query fails.
 */
#include <windows.h>

#include <algorithm>
#include <limits>

#include "player/memory_budget.h"

std::uint64_t systemMemoryAvailable()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}
