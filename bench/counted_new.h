// Counts the program's heap allocations by replacing the global operator new.
// Included by one source of a benchmark executable: it defines the operators.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> new_calls{0};
// Out of line, so the compiler does not pair operator delete with malloc and warn.
[[gnu::noinline]] void release(void* p) noexcept {
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    ++new_calls;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
