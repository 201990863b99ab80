#!/usr/bin/env bash
# Installs what is missing, builds Kelvix and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset app >/dev/null
cmake --build --preset app
bin=build/app/src/app
if [ -x "$bin/kelvix" ]; then
  exec "$bin/kelvix" "$@"
fi
# Until the main window exists, the command-line program is what runs.
if [ $# -eq 0 ]; then
  exec "$bin/cli/kelvix-cli" --help
fi
exec "$bin/cli/kelvix-cli" "$@"
