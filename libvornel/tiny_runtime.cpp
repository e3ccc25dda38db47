// The pieces of the C++ runtime that libvornel_tiny.a uses, so that a C
// program links it without the C++ standard library (as the size-first
// players do, player/tiny_runtime.cpp). Memory that cannot be had goes
// back to the library call that asked for it (tiny_recovery.h), which
// reports VORNEL_ERROR_MEMORY; outside a call it ends the program.
#include <bits/functexcept.h>

#include <csetjmp>
#include <cstdlib>
#include <new>

#include "libvornel/tiny_recovery.h"

std::jmp_buf* allocationRecovery = nullptr;

namespace {

[[noreturn]] void outOfMemory()
{
    if (allocationRecovery != nullptr) {
        std::longjmp(*allocationRecovery, 1);
    }
    std::abort();
}

void* allocate(std::size_t size)
{
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        outOfMemory();
    }
    return memory;
}

}  // namespace

namespace std {
const nothrow_t nothrow{};
}  // namespace std

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// A call of a pure virtual function: a fault of the program.
extern "C" void __cxa_pure_virtual() { std::abort(); }

// What the engine and the standard containers call where they would throw.
namespace std {
void __throw_bad_alloc() { outOfMemory(); }
void __throw_bad_array_new_length() { outOfMemory(); }
void __throw_length_error(const char*) { outOfMemory(); }
}  // namespace std
