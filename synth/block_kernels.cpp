/*
 * Chooses the table of block kernels that rendering uses. The tables are listed fastest first.
 * machineRuns checks processor features only for the AVX tables and accepts every other table.
 * blockKernels makes the choice on its first call and keeps it in `chosen`, taking a runnable
 * table named by VORNEL_KERNELS before the first runnable one in the list. useBlockKernels
 * replaces the choice whenever it is called.
 */
#include "synth/block_kernels.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

bool machineRuns(const BlockKernels& kernels)
{
#if (defined(__x86_64__) || defined(_M_X64)) && !VORNEL_ONLY_GENERIC_KERNELS
    if (&kernels == &avx512Kernels) {
        // The table needs all three AVX512 extensions, not just the foundation.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl");
    }
    if (&kernels == &avx2Kernels) {
        return __builtin_cpu_supports("avx2");
    }
#endif
    (void)kernels;
    return true;
}

// Fastest first. A build that must be small takes the generic table alone.
const BlockKernels* const allKernels[] = {
#if VORNEL_ONLY_GENERIC_KERNELS
    &genericKernels,
#else
#if defined(__x86_64__) || defined(_M_X64)
    &avx512Kernels,
    &avx2Kernels,
#endif
    &genericKernels,
    &plainKernels,
#endif
};

const BlockKernels& chooseKernels()
{
    // An unknown name, or one this machine cannot run, gives null and falls through to the choice
    // by list order.
    if (const char* wanted = std::getenv("VORNEL_KERNELS")) {
        if (const BlockKernels* named = blockKernelsNamed(wanted)) {
            return *named;
        }
    }
    for (const BlockKernels* kernels : allKernels) {
        if (machineRuns(*kernels)) {
            return *kernels;
        }
    }
    // The last entry, plain or generic, passes machineRuns on any machine, so the loop returns
    // first and this line only completes every path.
    return *allKernels[std::size(allKernels) - 1];
}

}  // namespace

const BlockKernels* blockKernelsNamed(const char* name)
{
    for (const BlockKernels* kernels : allKernels) {
        if (std::strcmp(kernels->name, name) == 0 && machineRuns(*kernels)) {
            return kernels;
        }
    }
    return nullptr;
}

std::vector<const BlockKernels*> runnableBlockKernels()
{
    std::vector<const BlockKernels*> tables;
    // Walks the list backwards, so plain comes first and the fastest table comes last.
    for (auto kernels = std::rbegin(allKernels); kernels != std::rend(allKernels); ++kernels) {
        if (machineRuns(**kernels)) {
            tables.push_back(*kernels);
        }
    }
    return tables;
}

namespace {

const BlockKernels* chosen = nullptr;

}  // namespace

const BlockKernels& blockKernels()
{
    // The choice is made once, on the first call. A table set earlier by useBlockKernels skips it.
    if (chosen == nullptr) {
        chosen = &chooseKernels();
    }
    return *chosen;
}

void useBlockKernels(const BlockKernels& kernels)
{
    chosen = &kernels;
}
