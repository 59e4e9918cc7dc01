#pragma once

namespace talven::test
{
/** Counts heap allocations and frees made by the calling thread while an instance lives. A test program
    that links AllocationCounter.cpp replaces every form of the global operator new and delete, and with
    glibc outside the sanitizer builds also malloc, calloc, realloc, the aligned forms and free, to feed it;
    on Linux the replacements also serve the plug-in libraries the program loads. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int allocations() const noexcept;
    int frees() const noexcept;

    /** True where malloc, realloc and free are counted too, not only new and delete. */
    static bool countsCAllocator() noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
} // namespace talven::test
