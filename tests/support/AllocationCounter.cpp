/*
 * Replaces the global operator new and delete, and with glibc outside sanitizer builds also the C
 * allocation functions, so that allocations and frees made on a thread while an AllocationCounter
 * lives there are counted in thread-local counters. The C++ operators reach the heap through
 * allocate and release, which call malloc and free. Where those are replaced, the replacements do
 * the counting and forward to glibc's __libc_ entry points, so a request is counted once either
 * way. The counter's constructor resets the counts and switches counting on; its destructor
 * switches it off.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <cstddef>
#include <malloc.h>
#include <new>

// The C allocator is replaced too where glibc lets a program forward to its own (JUCE's heap blocks and arrays
// call malloc, realloc and free directly). Sanitizer runtimes bring their own malloc: there only the C++
// operators are counted.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#    define TALVEN_COUNTS_C_ALLOCATOR 0
#elif defined(__has_feature)
#    if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#        define TALVEN_COUNTS_C_ALLOCATOR 0
#    endif
#endif

#if ! defined(TALVEN_COUNTS_C_ALLOCATOR)
#    if defined(__GLIBC__)
// Under glibc the program's definitions below take the place of malloc and free, and the __libc_
// functions still reach the real allocator.
#        define TALVEN_COUNTS_C_ALLOCATOR 1
#    else
#        define TALVEN_COUNTS_C_ALLOCATOR 0
#    endif
#endif

namespace
{
// These are per thread, so allocations on other threads never touch a test's counts; counting
// stays off until a counter is made.
thread_local bool counting = false;
thread_local int allocationCount = 0;
thread_local int freeCount = 0;

void countAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}

void countFree (void* memory) noexcept
{
    // free(nullptr) does nothing, so it is not counted as a free.
    if (counting && memory != nullptr)
        ++freeCount;
}

void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    // Counted here unless malloc itself counts.
    if (! TALVEN_COUNTS_C_ALLOCATOR)
        countAllocation();

    // A zero-byte new must still return a distinct, non-null pointer, so one byte is asked for.
    if (size == 0)
        size = 1;

    // malloc already guarantees max_align_t alignment. Only larger alignments go to
    // posix_memalign; aligned new passes these as powers of two, and in the glibc build
    // posix_memalign counts the request itself.
    if (alignment <= alignof (std::max_align_t))
        return std::malloc (size);

    void* memory = nullptr;
    return posix_memalign (&memory, alignment, size) == 0 ? memory : nullptr;
}

void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (auto* memory = allocate (size, alignment))
        return memory;

    // Only the throwing forms of new reach this; the nothrow forms return null instead.
    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    if (! TALVEN_COUNTS_C_ALLOCATOR)
        countFree (memory);

    std::free (memory);
}
} // namespace

#if TALVEN_COUNTS_C_ALLOCATOR
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }
    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }
    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        // Forwards to memalign so the request is counted once, not twice.
        return memalign (alignment, size);
    }

    void* realloc (void* memory, std::size_t size) noexcept
    {
        // Each realloc call counts as one allocation, and the old block is not counted as freed,
        // even when it moves.
        countAllocation();
        return __libc_realloc (memory, size);
    }

    int posix_memalign (void** memory, std::size_t alignment, std::size_t size) noexcept
    {
        *memory = memalign (alignment, size);
        return *memory != nullptr ? 0 : ENOMEM;
    }

    void free (void* memory) noexcept
    {
        countFree (memory);
        __libc_free (memory);
    }
}
#endif

namespace talven::test
{
AllocationCounter::AllocationCounter()
{
    // The counts are reset before counting is switched on. A second counter made on the same
    // thread restarts the same shared counts.
    allocationCount = 0;
    freeCount = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}
int AllocationCounter::allocations() const noexcept
{
    return allocationCount;
}
int AllocationCounter::frees() const noexcept
{
    return freeCount;
}
bool AllocationCounter::countsCAllocator() noexcept
{
    return TALVEN_COUNTS_C_ALLOCATOR != 0;
}
} // namespace talven::test

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t align)
{
    return allocateOrThrow (size, (std::size_t) align);
}
void* operator new[] (std::size_t size, std::align_val_t align)
{
    return allocateOrThrow (size, (std::size_t) align);
}
void* operator new (std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocate (size, (std::size_t) align);
}
void* operator new[] (std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return allocate (size, (std::size_t) align);
}

// Sized forms are declared by <new> only where the compiler enables sized deallocation, yet code built
// elsewhere (the system's GoogleTest) calls them: replace them in every build.
#if ! defined(__cpp_sized_deallocation)
void operator delete (void*, std::size_t) noexcept;
void operator delete[] (void*, std::size_t) noexcept;
void operator delete (void*, std::size_t, std::align_val_t) noexcept;
void operator delete[] (void*, std::size_t, std::align_val_t) noexcept;
#endif

// Every delete form frees with free, whatever its size or alignment argument, since both malloc
// and posix_memalign memory is released that way.
void operator delete (void* memory) noexcept
{
    release (memory);
}
void operator delete[] (void* memory) noexcept
{
    release (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    release (memory);
}
void operator delete (void* memory, const std::nothrow_t&) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, const std::nothrow_t&) noexcept
{
    release (memory);
}
void operator delete (void* memory, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept
{
    release (memory);
}
void operator delete (void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (memory);
}
void operator delete[] (void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (memory);
}
