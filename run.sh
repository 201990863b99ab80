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
# Until the main window exists, the command-line program is what runs: it
# describes the given files, or a demo measurement made up on the spot.
cli="$bin/cli/kelvix-cli"
if [ $# -eq 0 ]; then
  demo=build/app/demo.ksd
  "$cli" synth "$demo" --sensors 2 --overtones 1,3,5,7 --rows 3600
  echo "Demo measurement written to $demo; what opening it gives:"
  set -- "$demo"
fi
exec "$cli" info "$@"
