// The pieces of the C++ runtime that the size-first programs use, in place
// of the standard library's: theirs would bring the exception and stream
// machinery along (hundreds of kilobytes linked statically on Windows), and
// the programs need no more than memory and a few error exits. The
// programs link without the C++ standard library, so anything else of it
// that sneaks in stops the link.
#include <bits/functexcept.h>

#include <cstdlib>
#include <new>

#include "player/tiny_runtime.h"

LineOutput* outOfMemoryReport = nullptr;

namespace {

[[noreturn]] void outOfMemory()
{
    if (outOfMemoryReport != nullptr) {
        outOfMemoryReport->writeLine("not enough memory to play the song");
    }
    std::_Exit(1);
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

// What the standard containers call where they would throw: only a request
// for more memory than can be had gets there.
namespace std {
void __throw_bad_alloc() { outOfMemory(); }
void __throw_bad_array_new_length() { outOfMemory(); }
void __throw_length_error(const char*) { outOfMemory(); }
}  // namespace std
