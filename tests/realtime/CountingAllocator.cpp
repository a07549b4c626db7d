/*
 * Replaces the C allocator and the global operator new and delete, so that an allocation request
 * passes a thread-local counter before glibc's own __libc_ functions serve it. A Watch raises a
 * thread-local flag and remembers the counter, and its result is how far the counter has moved
 * since. The operator new forms call malloc or posix_memalign and are counted there, once.
 * Releases go straight to glibc and leave the counter alone.
 */
#include "CountingAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <new>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// Constant-initialised, like the counter below, so malloc can read it on a new thread without
// first running an initialiser.
thread_local bool watching = false;
thread_local int allocationCount = 0;

inline void noteAllocation() noexcept
{
    if (watching)
        ++allocationCount;
}
} // namespace

namespace counting_allocator
{
// The counter is not reset; a start at 7 and a counter now at 11 give 4. The flag is a plain bool,
// so use one Watch at a time per thread: destroying it stops the counting.
Watch::Watch() : startCount (allocationCount) { watching = true; }
Watch::~Watch() { watching = false; }
int Watch::allocations() const { return allocationCount - startCount; }
} // namespace counting_allocator

// The C allocator: glibc lets the executable interpose these.
extern "C"
{
void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    // Counts as one allocation whatever the sizes, even if the block can stay in place.
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation();
    *result = __libc_memalign (alignment, size);
    // The error travels in the return value, so a null block has to become an error number here.
    return *result != nullptr ? 0 : 12; // ENOMEM
}

void free (void* pointer)
{
    __libc_free (pointer);
}
}

// operator new and delete, routed through the counted C allocator.
namespace
{
void* allocateOrThrow (size_t size)
{
    // operator new must return a non-null pointer even for zero bytes, so 0 is raised to 1.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<size_t> (alignment), size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }
// memalign blocks are released by the same free as plain ones, so the alignment can be ignored.
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { std::free (p); }
