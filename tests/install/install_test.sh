#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the installation the
# way a desktop uses it: the files where the desktop looks for them, the
# installed kelvix-cli, the installed kelvix started offscreen with a file
# (it must find its help collection and window icon in the prefix, not in the
# build folder), a second start with several files handing them to the
# running program as the desktop entry's %F does, and, where the tools are
# present, the desktop entry, AppStream and file-type checks.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$1
cmake_command=${CMAKE_COMMAND:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/kelvix-install-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_file() { [ -f "$1" ] || fail "not installed: ${1#"$prefix"/}"; }

prefix=$work/prefix
"$cmake_command" --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

share=$prefix/share
expect_file "$prefix/bin/kelvix"
expect_file "$prefix/bin/kelvix-cli"
expect_file "$share/kelvix/Kelvix.qhc"
expect_file "$share/kelvix/Kelvix.qch"
expect_file "$share/applications/com.kardal.Kelvix.desktop"
expect_file "$share/metainfo/com.kardal.Kelvix.metainfo.xml"
expect_file "$share/mime/packages/kelvix.xml"
expect_file "$share/icons/hicolor/scalable/apps/kelvix.svg"
icon_sizes=0
if [ "${KELVIX_EXPECT_PNG_ICONS:-0}" = 1 ]; then
  for size in 16 22 24 32 48 64 128 256; do
    expect_file "$share/icons/hicolor/${size}x${size}/apps/kelvix.png"
    expect_file "$share/kelvix/icons/kelvix-$size.png"
  done
  icon_sizes=8
fi
if [ "${KELVIX_EXPECT_MAN_PAGES:-0}" = 1 ]; then
  expect_file "$share/man/man1/kelvix.1.gz"
  expect_file "$share/man/man1/kelvix-cli.1.gz"
  # Every command's options are in the page.
  for command in info convert formula synth visco sauerbrey; do
    zcat "$share/man/man1/kelvix-cli.1.gz" | grep -q "^\.SS $command\$" || fail "kelvix-cli.1 lacks the command $command"
  done
fi
grep -q '^Exec=kelvix %F$' "$share/applications/com.kardal.Kelvix.desktop" || fail "the desktop entry does not start kelvix with %F"

# The installed command-line program.
version=$("$prefix/bin/kelvix-cli" --version)
[[ $version =~ ^Kelvix\ [0-9]+\.[0-9]+ ]] || fail "kelvix-cli --version printed '$version'"
[ "$("$prefix/bin/kelvix" --version)" = "$version" ] || fail "kelvix --version differs from kelvix-cli --version"
"$prefix/bin/kelvix-cli" synth "$work/first run.ksd" --sensors 1 --rows 20 --overtones 1,3
"$prefix/bin/kelvix-cli" synth "$work/second.ksd" --sensors 1 --rows 20 --overtones 1,3
"$prefix/bin/kelvix-cli" synth "$work/third one.ksd" --sensors 1 --rows 20 --overtones 1,3

# The installed windowed program, offscreen, in a home of its own.
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
check_report() {  # report-file documents
  grep -qx "Help collection: $share/kelvix/Kelvix.qhc (found)" "$1" || { cat "$1"; fail "the installed kelvix did not find its help collection"; }
  grep -qx "Documents open: $2" "$1" || { cat "$1"; fail "the installed kelvix did not open $2 document(s)"; }
  grep -qx "Window icon sizes: $icon_sizes" "$1" || { cat "$1"; fail "the installed kelvix did not find its window icons"; }
}
"$prefix/bin/kelvix" --startup-report "$work/first run.ksd" > "$work/report1.txt" 2> "$work/stderr1.txt" \
  || { cat "$work/report1.txt" "$work/stderr1.txt"; fail "the installed kelvix ended with an error"; }
check_report "$work/report1.txt" 1
echo "Started offscreen with a file:"; cat "$work/report1.txt"

# What the desktop does on a double-click while Kelvix runs: a second start
# with the files as separate arguments (%F) hands them to the running one.
"$prefix/bin/kelvix" --startup-report=3 "$work/first run.ksd" > "$work/report2.txt" 2> "$work/stderr2.txt" &
running=$!
pids+=("$running")
for _ in $(seq 1 200); do
  compgen -G "$XDG_RUNTIME_DIR/*.socket" > /dev/null && break
  sleep 0.1
done
compgen -G "$XDG_RUNTIME_DIR/*.socket" > /dev/null || fail "the first kelvix never started listening"
"$prefix/bin/kelvix" "$work/second.ksd" "$work/third one.ksd" || fail "the second start did not end cleanly"
wait "$running" || { cat "$work/report2.txt" "$work/stderr2.txt"; fail "the running kelvix ended with an error"; }
pids=()
check_report "$work/report2.txt" 3
echo "Files handed to the running program:"; cat "$work/report2.txt"

# The desktop's own checks, where installed.
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$share/applications/com.kardal.Kelvix.desktop" || fail "desktop-file-validate"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$share/metainfo/com.kardal.Kelvix.metainfo.xml" || fail "appstreamcli validate"
fi
if command -v update-mime-database > /dev/null && command -v xdg-mime > /dev/null && command -v mimetype > /dev/null; then
  XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime"
  "$prefix/bin/kelvix-cli" convert "$work/second.ksd" "$work/second.ktd"
  cp "$work/second.ksd" "$work/acquisition-without-extension"
  cp "$work/second.ktd" "$work/kelvix-file-without-extension"
  while read -r file expected; do
    got=$(XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/nowhere" xdg-mime query filetype "$work/$file")
    [ "$got" = "$expected" ] || fail "xdg-mime query filetype $file gave '$got', not $expected"
    echo "xdg-mime query filetype $file: $got"
  done <<LIST
second.ksd application/x-kavel-ksd
second.ktd application/x-kelvix-data
acquisition-without-extension application/x-kavel-acquisition
kelvix-file-without-extension application/x-kelvix-file
LIST
  # The desktop opens them with Kelvix.
  if command -v update-desktop-database > /dev/null; then
    update-desktop-database "$share/applications"
    for type in application/x-kavel-ksd application/x-kavel-ksod application/x-kelvix-data; do
      got=$(XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/nowhere" xdg-mime query default "$type")
      [ "$got" = com.kardal.Kelvix.desktop ] || fail "xdg-mime query default $type gave '$got'"
    done
    echo "xdg-mime query default: com.kardal.Kelvix.desktop"
  fi
fi
echo "Installed into $prefix and started"
