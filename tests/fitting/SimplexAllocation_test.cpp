// A model fit calls the objective millions of times; once a run of a given
// size has been made, another run of that size must not allocate at all.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "model/fitting/Simplex.h"

namespace {
std::atomic<bool> GCounting{false};
std::atomic<long> GAllocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size)
{
    if (GCounting.load(std::memory_order_relaxed)) GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(Size == 0 ? 1 : Size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace kelvix {
namespace {

TEST(SimplexAllocationTest, RepeatedRunsOfOneSizeAllocateNothing)
{
    TSimplex s;
    s.SetUseConstraints(true);
    s.SetConstraints({{true, -10.0, 10.0}, {false, 0.0, 0.0}, {true, -10.0, 10.0}, {false, 0.0, 0.0}});
    const TDoubleArray Target{1.0, 0.0, -2.0, 5.0};
    long Calls = 0;
    const TSimpFuncOfObject ChiSqr = [&](const TDoubleArray& p, bool&) {
        ++Calls;
        double Sum = 0.0;
        for (std::size_t i = 0; i < p.size(); ++i) Sum += (p[i] - Target[i]) * (p[i] - Target[i]);
        return Sum;
    };
    const TIntegerArray ToFit{0, 2, 3};
    TDoubleArray Guess{4.0, 7.0, 3.0, 1.0};
    s.Fit(Guess, ToFit, ChiSqr);  // sizes the work arrays

    Guess = {4.0, 7.0, 3.0, 1.0};
    Calls = 0;
    GAllocations = 0;
    GCounting = true;
    s.Fit(Guess, ToFit, ChiSqr);
    GCounting = false;
    EXPECT_GT(Calls, 50);
    EXPECT_EQ(GAllocations.load(), 0);
    EXPECT_TRUE(s.Convergence());
}

}  // namespace
}  // namespace kelvix
