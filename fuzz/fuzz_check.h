#pragma once
// A property a fuzz target holds for every input: a broken one names itself and stops
// the run, so libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))
