#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "synth/allocation_failure.h"

// An allocator for the whole-song buffers, which start as zeros and are
// filled row by row: it takes memory that the system hands out cleared
// (calloc; a large block is fresh pages of zeros, which take memory only
// once something is written into them), and a vector's value-initialisation
// of its elements writes nothing. So a buffer of tens of megabytes costs
// nothing at start, and each page is touched first by the row that fills it.
//
// Only for types whose zero bytes are their value-initialised value. A
// vector reads as zeros where its storage is freshly allocated: size it once
// (construct it with its size); one that grows again within its capacity
// keeps what was there.
template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>);
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (void* memory = std::calloc(count, sizeof(T))) {
            return static_cast<T*>(memory);
        }
        failAllocation();
    }
    void deallocate(T* memory, std::size_t) noexcept { std::free(memory); }

    // Value-initialisation without a write: the memory is zero already.
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

template <class T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;
