#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Kelvix need.
# Idempotent: when everything is present it returns without touching apt.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6help6
  libqcustomplot-dev libqcustomplot2.1-qt6 qt6-svg-dev
  libxlsxwriter-dev libminizip-dev libexpat1-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libmuparser-dev
  libgl-dev
  fonts-dejavu-core xvfb xauth xdotool x11-apps x11-utils
  librsvg2-bin help2man dpkg-dev
  desktop-file-utils appstream shared-mime-info xdg-utils libfile-mimeinfo-perl
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
