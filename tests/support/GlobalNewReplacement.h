#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

// Every form of global operator new and delete, for a test program that watches what the heap is
// asked for: each new calls onOperatorNew with its size before it allocates through malloc (or
// posix_memalign), each delete of a block calls onOperatorDelete before it frees it. The program
// defines both functions, and includes this header in one of its files only, since the operators
// may be defined once.
void onOperatorNew (std::size_t size) noexcept;
void onOperatorDelete (void* p) noexcept;

namespace replacedNew
{
inline void* allocate (std::size_t size)
{
    onOperatorNew (size);

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

inline void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    onOperatorNew (size);
    void* p = nullptr;

    if (posix_memalign (&p, std::max (sizeof (void*), (std::size_t) alignment), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();

    return p;
}

inline void release (void* p) noexcept
{
    if (p == nullptr)
        return;

    onOperatorDelete (p);
    std::free (p);
}
} // namespace replacedNew

void* operator new (std::size_t size) { return replacedNew::allocate (size); }
void* operator new[] (std::size_t size) { return replacedNew::allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return replacedNew::allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return replacedNew::allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return replacedNew::allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return replacedNew::allocate (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return replacedNew::allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return replacedNew::allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { replacedNew::release (p); }
void operator delete[] (void* p) noexcept { replacedNew::release (p); }
void operator delete (void* p, std::size_t) noexcept { replacedNew::release (p); }
void operator delete[] (void* p, std::size_t) noexcept { replacedNew::release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { replacedNew::release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { replacedNew::release (p); }
void operator delete (void* p, std::align_val_t) noexcept { replacedNew::release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { replacedNew::release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { replacedNew::release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { replacedNew::release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { replacedNew::release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { replacedNew::release (p); }
