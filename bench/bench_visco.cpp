// Filled in with the fit thread benchmarks.
#include <benchmark/benchmark.h>
BENCHMARK_MAIN();
