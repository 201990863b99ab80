#pragma once
// Large arrays of doubles and bytes that are filled right after they grow:
// the allocator leaves new elements uninitialised so that a loader touches
// fresh memory once, not twice (first writes to new pages are the slow part).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvix {

// Large blocks come straight from the kernel with transparent huge pages
// asked for: first touches of fresh memory are the slow part of loading,
// and a 2 MiB page costs one fault instead of 512.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{4} << 20;
void* AllocateLargeArray(std::size_t bytes);
void FreeLargeArray(void* p, std::size_t bytes) noexcept;

template <class T>
class TDefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = TDefaultInitAllocator<U>;
    };
    TDefaultInitAllocator() noexcept = default;
    template <class U>
    TDefaultInitAllocator(const TDefaultInitAllocator<U>&) noexcept  // NOLINT(google-explicit-constructor)
    {
    }
    T* allocate(std::size_t n)
    {
        if (n * sizeof(T) >= kLargeArrayBytes) return static_cast<T*>(AllocateLargeArray(n * sizeof(T)));
        return std::allocator<T>::allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n * sizeof(T) >= kLargeArrayBytes) FreeLargeArray(p, n * sizeof(T));
        else std::allocator<T>::deallocate(p, n);
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// resize() leaves new elements unset: always fill what you grow.
using TDoubleVector = std::vector<double, TDefaultInitAllocator<double>>;
using TByteVector = std::vector<std::uint8_t, TDefaultInitAllocator<std::uint8_t>>;

}  // namespace kelvix
