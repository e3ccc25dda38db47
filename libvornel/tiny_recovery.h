#pragma once

#include <csetjmp>

// Where libvornel_tiny.a goes when memory runs out (it has no exceptions):
// a call of the library that may allocate sets it to a setjmp() of its own
// and clears it before returning; the allocation that fails jumps there.
// What the rows cut short had allocated is lost (a leak, not a fault): the
// song stands as failed until a seek starts it again from nothing.
extern std::jmp_buf* allocationRecovery;
