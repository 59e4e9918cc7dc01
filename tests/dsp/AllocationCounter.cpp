/*
 * Replaces every global operator new and delete so that allocations and frees made on one thread
 * can be counted while an AllocationCounter is alive. Each new form funnels into allocate, the
 * throwing ones through allocateOrThrow, which turns a null result into std::bad_alloc. Each
 * delete form funnels into release. Both bump thread-local counters only while the counting flag
 * is set. Constructing an AllocationCounter zeroes the counters and raises the flag, destroying it
 * lowers the flag, and its two accessors read the counts, which stay readable after counting
 * stops.
 */
#include "dsp/AllocationCounter.h"

#include <cstdlib>
#include <cstddef>
#include <new>

namespace
{
// Thread-local, so allocations on other threads never touch these counts. A nested
// AllocationCounter resets them, and its destructor stops counting for the outer one too.
thread_local bool counting = false;
thread_local int allocationCount = 0;
thread_local int freeCount = 0;

// The request is counted before anything is allocated, so a request that then fails still counts.
// Alignment 0 (the unaligned forms) and any alignment up to alignof(max_align_t) go to malloc;
// larger ones go to posix_memalign, whose blocks std::free in release can also free.
void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    if (counting)
        ++allocationCount;

    // A zero-byte request becomes one byte, so new(0) gets a distinct non-null block rather than
    // whatever malloc(0) returns, which may be null and would make allocateOrThrow throw.
    if (size == 0)
        size = 1;

    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);

    void* memory = nullptr;
    return posix_memalign (&memory, alignment, size) == 0 ? memory : nullptr;
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (auto* memory = allocate (size, alignment))
        return memory;

    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    // Deleting a null pointer is not counted, so delete nullptr leaves frees() unchanged.
    if (counting && memory != nullptr)
        ++freeCount;

    std::free (memory);
}
} // namespace

namespace talven::test
{
// The counts are reset before the flag is raised, so only allocations made after construction are
// seen.
AllocationCounter::AllocationCounter()
{
    allocationCount = 0;
    freeCount = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()         { counting = false; }
int AllocationCounter::allocations() const noexcept { return allocationCount; }
int AllocationCounter::frees() const noexcept       { return freeCount; }
} // namespace talven::test

void* operator new (std::size_t size)                                              { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                            { return allocateOrThrow (size); }
// The nothrow forms hand back null on failure instead of throwing, and are counted exactly like
// the throwing ones.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept              { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept            { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t align)                      { return allocateOrThrow (size, (std::size_t) align); }
void* operator new[] (std::size_t size, std::align_val_t align)                    { return allocateOrThrow (size, (std::size_t) align); }
void* operator new (std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept   { return allocate (size, (std::size_t) align); }
void* operator new[] (std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept { return allocate (size, (std::size_t) align); }

// Sized forms are declared by <new> only where the compiler enables sized deallocation, yet code built
// elsewhere (the system's GoogleTest) calls them: replace them in every build.
#if ! defined (__cpp_sized_deallocation)
void operator delete (void*, std::size_t) noexcept;
void operator delete[] (void*, std::size_t) noexcept;
void operator delete (void*, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void*, std::size_t, std::align_val_t) noexcept;
#endif

void operator delete (void* memory) noexcept                                       { release (memory); }
void operator delete[] (void* memory) noexcept                                     { release (memory); }
void operator delete (void* memory, std::size_t) noexcept                          { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept                        { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept                { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept              { release (memory); }
void operator delete (void* memory, std::align_val_t) noexcept                     { release (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept                   { release (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept        { release (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept      { release (memory); }
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept   { release (memory); }
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release (memory); }
