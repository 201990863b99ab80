#!/usr/bin/env bash
# A new user's day with the real program on a virtual X server, driven from
# outside through the keyboard and mouse (xdotool): open a two-sensor
# measurement and split it, zero the shifts of sensor 1 at row 10, compute a
# column formula into a new column, plot F and D of sensor 1, fit a Voigt
# layer, save the document and the plot, quit, start again with the saved
# files and save them once more. kelvix-cli then checks what was saved.
# Screenshots of the main moments, and of a failure, go to
# BUILD_DIR/tests/screenshots/e2e-*.png.
#
# Usage: tests/e2e/day.sh BUILD_DIR     (kelvix and kelvix-cli built there)
#
# Every wait polls for what the step should bring about (a window, a file,
# the program handling all input so far) instead of sleeping a fixed time,
# so a busy machine makes the day slower, not flaky.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: day.sh BUILD_DIR}" && pwd)
app=$build/src/app/ui/kelvix
cli=$build/src/app/cli/kelvix-cli
shots=$build/tests/screenshots
limit=${KELVIX_DAY_TIMEOUT:-90}  # seconds any one wait may take

say() { echo "day: $*"; }
for tool in Xvfb xdotool xwd python3; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done
if [ ! -x "$app" ] || [ ! -x "$cli" ]; then
  say "build kelvix and kelvix-cli in $build first"
  exit 1
fi
mkdir -p "$shots"

work=$(mktemp -d "${TMPDIR:-/tmp}/kelvix-day.XXXXXX")
# A new user: settings, data folder and the single-instance socket of a
# running session stay out of the way.
home=$work/home
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
# A sanitizer build reports leaks when the program ends (a failure of the
# day); those of system libraries outside our reach are listed here.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset LC_ALL WAYLAND_DISPLAY SESSION_MANAGER

xvfb_pid=""
app_pid=""
passed=0
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ "$passed" = 1 ]; then rm -rf "$work"; else say "kept $work"; fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT

step="start"
begin() { step=$1; say "$step"; }
shot() { xwd -root -silent 2>/dev/null | python3 "$here/screen.py" png - "$shots/e2e-$1.png" || say "no screenshot $1"; }
fail() {
  say "FAILED at step '$step': $*"
  [ -n "${DISPLAY:-}" ] && shot "failed-${step// /-}"
  if [ -f "$work/app.log" ]; then
    say "program output (last lines):"
    tail -n 40 "$work/app.log" | grep -v 'QPainter::begin\|QCPLayer::drawToPaintBuffer' || true
  fi
  exit 1
}

# poll COMMAND...: until the command succeeds, at most $limit seconds.
poll() {
  local end=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.3
  done
}
has_window() { WIN=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1); [ -n "$WIN" ]; }
no_window() { ! has_window "$1"; }
wait_window() { poll has_window "$1" || fail "no window \"$1\" appeared"; }
wait_gone() { poll no_window "$1" || fail "the window \"$1\" stayed open"; }
wait_file() { poll test -s "$1" || fail "$1 was not written"; }
keys() { xdotool key --clearmodifiers --delay "${KELVIX_DAY_KEY_DELAY:-250}" "$@"; }
press() {  # press COUNT KEY
  local all=() i
  for ((i = 0; i < $1; i++)); do all+=("$2"); done
  keys "${all[@]}"
}
typed() { xdotool type --clearmodifiers --delay 30 "$1"; }
focus() { timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null || true; }
focus_main() { focus "$MAIN"; }
# Titles of the shown top-level windows other than the main window.
dialogs() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    [ "$w" = "$MAIN" ] || xdotool getwindowname "$w" 2>/dev/null || true
  done
}
no_dialog() { [ -z "$(dialogs)" ]; }

# Every key and click sent so far has been handled: the About box, asked
# for last, only shows when the program has worked through all before it.
settle() {
  if has_window '^Error'; then fail "error box: $(dialogs | tr '\n' ' ')"; fi
  poll no_dialog || fail "a window stayed open: $(dialogs | tr '\n' ' ')"
  focus_main
  keys alt+h a
  wait_window '^About Kelvix'
  focus "$WIN"
  keys Return
  wait_gone '^About Kelvix'
  focus_main
}

# Child windows live inside the main window, where the window system cannot
# name them: the active one is found by its highlighted title bar, and its
# controls are clicked at their place relative to that bar.
find_child() {
  local box
  box=$(xwd -root -silent 2>/dev/null | python3 "$here/screen.py" title - 2>/dev/null) || return 1
  read -r CHILD_X CHILD_Y _ _ <<<"$box"
}
active_child() { poll find_child || fail "no active child window"; }
# The pointer then rests on the status bar, where no hint pops up.
click_child() { xdotool mousemove --sync $((CHILD_X + $1)) $((CHILD_Y + $2)) click 1 mousemove 640 795; }

# Saves through the file dialog that KEY opens (its title TITLE) as FILE.
save_as() {
  local key=$1 title=$2 file=$3
  focus_main
  keys "$key"
  wait_window "$title"
  focus "$WIN"
  keys ctrl+a
  typed "$file"
  keys Return
  wait_gone "$title"
  wait_file "$file"
}

# Quits with Ctrl+Q, answering No to every question about saving; the
# program must end by itself and without an error status.
quit() {
  focus_main
  keys ctrl+q
  local end=$((SECONDS + limit))
  while kill -0 "$app_pid" 2>/dev/null; do
    if has_window '^Confirm'; then
      shot "$1-question"
      focus "$WIN"
      keys alt+n
      wait_gone '^Confirm'
    fi
    [ "$SECONDS" -ge "$end" ] && fail "the program did not end"
    sleep 0.3
  done
  local rc=0
  wait "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" = 0 ] || fail "the program ended with status $rc"
}

start_program() {
  "$app" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
  wait_window '^Kelvix [0-9]'
  MAIN=$WIN
}

begin "X server"
# Xvfb picks a free display itself and writes its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
poll test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
poll xdotool getdisplaygeometry >/dev/null 2>&1 || fail "no display $DISPLAY"

begin "measurement"
cd "$work"
"$cli" synth DAY.ksod --sensors 2 --overtones 3,5,7 --rows 300 >/dev/null
acquisition_sum=$(sha256sum DAY.ksod)

begin "open and split"
start_program "$work/DAY.ksod"
wait_window '^Confirm'
shot 01-split-question
focus "$WIN"
keys alt+y
wait_gone '^Confirm'
settle
shot 02-two-sensors

begin "zero the shifts at row 10"
# The Window menu lists the top window first: sensor 2, then sensor 1.
keys alt+w 2
keys ctrl+Home
press 9 Down
# Data, Offset Columns... (the 15th item of the data window's menu).
keys alt+d
press 14 Down
keys Return
wait_window '^Offset Columns - DAY Run 1 \(S1\)'
offset_dialog=$WIN
focus "$offset_dialog"
# Include the F and D columns (2 to 7), not time and temperature.
keys Right Right
for _ in 2 3 4 5 6 7; do keys Down space; done
shot 03-offset-columns
# Offset: the dialog's third button (Cancel is its default button).
eval "$(xdotool getwindowgeometry --shell "$offset_dialog")"
xdotool mousemove --sync --window "$offset_dialog" 222 $((HEIGHT - 23)) click 1 mousemove 640 795
wait_gone '^Offset Columns'
settle

begin "column formula"
keys ctrl+shift+a
wait_window '^Add Columns'
focus "$WIN"
typed 1
keys Return
wait_gone '^Add Columns'
settle
keys ctrl+shift+f
settle
active_child
click_child 188 165  # the formula box
keys ctrl+a
typed 'C11=C2*2'
keys Return
settle
shot 04-formula

begin "plot F and D of sensor 1"
# Window menu: the formula window, then sensor 1.
keys alt+w 2
keys alt+p n
settle
active_child
click_child 102 67  # Plot sensor 1
settle
shot 05-plot
save_as ctrl+shift+s '^Save plot' "$work/DAY_S1.ktp"
settle

begin "Voigt layer fit"
# Window menu: the plot, then sensor 1.
keys alt+w 2
# Modeling, New Model, Viscoelastic models for f and D.
keys alt+m n Return
settle
active_child
# The measurement has overtones 3, 5 and 7; the model also includes 9 and
# 11 at first: their F and D boxes are unticked.
for place in "487 254" "513 254" "487 274" "513 274"; do
  # shellcheck disable=SC2086
  click_child $place
done
settle
shot 06-model
click_child 34 39  # Fit All
# The fit runs under the modal progress window; an error box ends the day.
poll no_dialog || fail "the fit did not end: $(dialogs | tr '\n' ' ')"
settle
shot 07-fitted
save_as ctrl+shift+s '^Save As' "$work/DAY_S1.ktd"
settle

begin "quit"
quit 08

begin "check the saved files"
python3 "$here/check_day.py" "$cli" "$work" || fail "the saved files are not what the day made"
[ "$(sha256sum DAY.ksod)" = "$acquisition_sum" ] || fail "the acquisition file was changed"

begin "restart with the saved files"
start_program "$work/DAY_S1.ktd" "$work/DAY_S1.ktp"
settle
active_child
shot 09-reopened
# The plot opened last and is in front; the data document is second in the
# Window menu.
save_as ctrl+shift+s '^Save plot' "$work/DAY_S1-again.ktp"
settle
keys alt+w 2
save_as ctrl+shift+s '^Save As' "$work/DAY_S1-again.ktd"
settle
quit 10
python3 "$here/check_day.py" --again "$cli" "$work" || fail "the files saved after reopening differ"

passed=1
say "passed"
