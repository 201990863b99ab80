/*
 * Backs large arrays with anonymous private mappings sized in whole 2 MiB pages and advised for
 * transparent huge pages.
 */
#include "core/base/ValueArray.h"

#include <sys/mman.h>

#include <new>

namespace kelvix {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Allocate and free both round the same byte count, so a 5 MiB request maps and later unmaps 6
// MiB.
std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLargeArray(std::size_t bytes)
{
    void* p = mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, Rounded(bytes), MADV_HUGEPAGE);
    return p;
}

void FreeLargeArray(void* p, std::size_t bytes) noexcept
{
    if (p != nullptr) munmap(p, Rounded(bytes));
}

}  // namespace kelvix
