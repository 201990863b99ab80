#!/usr/bin/env bash
# Installs what is missing, builds Kelvix with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test through ctest.
# KELVIX_TEST_PRESET=dev runs the same tests on the plain development build.
set -euo pipefail
cd "$(dirname "$0")"
preset="${KELVIX_TEST_PRESET:-dev-asan}"
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
ctest --preset "$preset" --output-on-failure -j "$(nproc)"
