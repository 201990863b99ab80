#!/usr/bin/env bash
# Builds Kelvix optimised (preset "app", the build ./run.sh uses) and packs
# it as a .deb, then installs the package into a scratch root with dpkg and
# checks that its files are where the desktop looks for them.
#   scripts/package.sh            the package ends up in build/app/
#   KELVIX_PACKAGE_PRESET=dev scripts/package.sh   packs another build
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
preset=${KELVIX_PACKAGE_PRESET:-app}
build=build/$preset
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
rm -f "$build"/kelvix_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/kelvix_*.deb)
echo "Package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

# A scratch root with an empty package database: the dependencies are
# checked by apt on a real system, here only the files matter.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --force-depends --force-script-chrootless --force-not-root --log=/dev/null -i "$deb" \
     >"$root/dpkg.log" 2>&1; then
  cat "$root/dpkg.log"
  exit 1
fi
missing=0
for f in usr/bin/kelvix usr/bin/kelvix-cli \
         usr/share/kelvix/Kelvix.qhc usr/share/kelvix/Kelvix.qch \
         usr/share/applications/com.kardal.Kelvix.desktop \
         usr/share/metainfo/com.kardal.Kelvix.metainfo.xml \
         usr/share/mime/packages/kelvix.xml \
         usr/share/icons/hicolor/scalable/apps/kelvix.svg \
         usr/share/icons/hicolor/48x48/apps/kelvix.png \
         usr/share/man/man1/kelvix.1.gz usr/share/man/man1/kelvix-cli.1.gz; do
  if [ ! -f "$root/$f" ]; then echo "missing from the package: /$f"; missing=1; fi
done
[ $missing -eq 0 ] || exit 1
echo "Installed with dpkg --root into a scratch folder; files in place:"
(cd "$root" && find usr -type f | sort)
desktop-file-validate "$root/usr/share/applications/com.kardal.Kelvix.desktop" && echo "desktop-file-validate: no errors"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.kardal.Kelvix.metainfo.xml"

# The packaged programs from the scratch root: a measurement recognised by
# its type, and the windowed program finding its help there.
share=$root/usr/share
scratch=$root/scratch
mkdir -p "$scratch/runtime" && chmod 700 "$scratch/runtime"
"$root/usr/bin/kelvix-cli" synth "$scratch/demo.ksd" --sensors 1 --rows 50 --overtones 1,3
XDG_DATA_DIRS="$share:/usr/share" update-mime-database "$share/mime"
echo "xdg-mime query filetype demo.ksd: $(XDG_DATA_DIRS="$share:/usr/share" xdg-mime query filetype "$scratch/demo.ksd")"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" \
  "$root/usr/bin/kelvix" --startup-report "$scratch/demo.ksd" 2>/dev/null
