// Filled in with the window benchmarks.
#include <benchmark/benchmark.h>
BENCHMARK_MAIN();
