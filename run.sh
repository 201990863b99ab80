#!/usr/bin/env bash
# Installs what is missing, builds Kelvix and starts it with the given files.
# Without files it makes a demo measurement and opens that. Without a
# display the command-line program describes the files instead.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset app >/dev/null
cmake --build --preset app
bin=build/app/src/app
cli="$bin/cli/kelvix-cli"
gui="$bin/ui/kelvix"
if [ $# -eq 0 ]; then
  demo=build/app/demo.ksd
  "$cli" synth "$demo" --sensors 2 --overtones 1,3,5,7 --rows 3600
  echo "Demo measurement written to $demo"
  set -- "$demo"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the windowed program cannot start."
  echo "What the command-line program makes of the files:"
  exec "$cli" info "$@"
fi
exec "$gui" "$@"
