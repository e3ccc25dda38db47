#pragma once

#include <cstdio>
#include <cstdlib>

// A property a fuzz target requires: when it fails, say which and stop, so
// that libFuzzer keeps the input as a crash.
#define FUZZ_REQUIRE(condition)                                                                  \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: required: %s\n", __FILE__, __LINE__, #condition);       \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)
