#!/usr/bin/env bash
# Installs what is missing, builds Kelvix with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through ctest; then, where
# Xvfb is installed, a new user's day with the real program twice
# (tests/e2e/day.sh); then builds the fit thread's suite with
# ThreadSanitizer and runs it.
# KELVIX_TEST_PRESET=dev runs the same tests on the plain development build;
# KELVIX_SKIP_TSAN=1 leaves out the ThreadSanitizer pass.
set -euo pipefail
cd "$(dirname "$0")"
preset="${KELVIX_TEST_PRESET:-dev-asan}"
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --preset "$preset" --output-on-failure -j "$(nproc)"

# A new user's day with the real program on a virtual X server, twice, each
# from a fresh start.
if command -v Xvfb >/dev/null; then
  for run in 1 2; do
    echo "End-to-end day, run $run"
    timeout 1200 tests/e2e/day.sh "build/$preset"
  done
fi

if [ "${KELVIX_SKIP_TSAN:-0}" != "1" ]; then
  cmake --preset dev-tsan
  cmake --build --preset dev-tsan --target kelvix_fitthread_tests
  ctest --preset dev-tsan --output-on-failure -j "$(nproc)"
fi
