#pragma once
// Large arrays of doubles and bytes that are filled right after they grow:
// the allocator leaves new elements uninitialised so that a loader touches
// fresh memory once, not twice (first writes to new pages are the slow part).

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvix {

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
