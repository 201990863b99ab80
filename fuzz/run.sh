#!/bin/sh
# Builds the fuzz targets (fuzz preset: clang, libFuzzer, ASan, UBSan) and
# runs each for SECONDS (default 60), one after the other. Findings (crash-*,
# oom-*, timeout-*, leak-*) go to build/fuzz/findings/<target>/; the grown
# corpus stays in build/fuzz/corpus/<target>/ for the next run.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -eu
seconds=${1:-60}
[ $# -gt 0 ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# clang 14 and its libFuzzer runtime (not part of the normal dependencies).
if ! command -v clang++ >/dev/null 2>&1 || [ ! -e /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update
  $sudo apt-get install -y clang-14 clang libclang-rt-14-dev
fi

launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
[ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz $launcher
cmake --build --preset fuzz -- -j"${KELVIX_FUZZ_JOBS:-2}"

bin=build/fuzz/fuzz
work=build/fuzz/corpus
# Seeds: the small ones kept in fuzz/corpus, plus the blocks the program's
# own writers make from the data file seed.
mkdir -p "$work"
cp -r fuzz/corpus/. "$work/"
"$bin/kelvix_fuzz_seeds" fuzz/corpus/ktd_binary/c.ktd "$work"

if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd "$bin" && ls kelvix_fuzz_* | sed -n 's/^kelvix_fuzz_//p' | grep -v '^seeds$')
fi

export ASAN_OPTIONS="allocator_may_return_null=0:detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
summary=""
for t in $targets; do
  mkdir -p "$work/$t" "build/fuzz/findings/$t"
  log="build/fuzz/findings/$t/fuzz.log"
  echo "== $t ($seconds s)"
  # A single allocation above 512 MB, or 1 GB in all, is a finding: no
  # reader may size memory beyond what its input could describe.
  if "$bin/kelvix_fuzz_$t" "$work/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512 \
       -max_len=65536 -artifact_prefix="build/fuzz/findings/$t/" -print_final_stats=1 >"$log" 2>&1; then
    result=ok
  else
    result=FINDING
    status=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  line=$(printf '%-12s %-8s execs %-9s cov %-6s ft %s' "$t" "$result" "${execs:-?}" "${cov:-?}" "${ft:-?}")
  echo "$line"
  summary="$summary$line
"
done
printf '\n%s' "$summary"
exit $status
