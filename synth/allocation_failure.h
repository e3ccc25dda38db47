#pragma once

#include <new>
#if !defined(__cpp_exceptions)
#include <bits/functexcept.h>
#endif

// A request for memory that cannot be met: std::bad_alloc, or, in a build
// without exceptions (the size-first players), the C++ library's own exit
// for a failed allocation, which its allocator takes too.
[[noreturn]] inline void failAllocation()
{
#if defined(__cpp_exceptions)
    throw std::bad_alloc();
#else
    std::__throw_bad_alloc();
#endif
}

// Whether an allocation that fails reaches the caller (std::bad_alloc, or
// libvornel_tiny.a's way back to the library call it was made in) rather
// than a null that the engine goes on with.
#if defined(__cpp_exceptions) || defined(VORNEL_TINY_LIBRARY)
#define VORNEL_ALLOCATION_FAILS 1
#else
#define VORNEL_ALLOCATION_FAILS 0
#endif
