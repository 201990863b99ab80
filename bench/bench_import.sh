#!/bin/sh
# Our delimited-text import against pandas.read_csv on one generated file
# (1,000,000 rows x 12 columns unless given): release build, then both
# timed in the same run.
#   bench/bench_import.sh [rows] [runs]
set -e
cd "$(dirname "$0")/.."
[ -f build/release/CMakeCache.txt ] || cmake --preset release
cmake --build --preset release --target bench_import -- -j2
exec build/release/bench/bench_import "$@"
