#pragma once

#include <thread>

// The threads the programs render with: two where the machine has more than
// one core, which share a row's channels out and so render sooner; one
// otherwise. The samples are the same either way.
inline unsigned renderThreadsForThisMachine()
{
    return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}
