#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Installs only what is missing, so a second run costs a few seconds.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql qt6-charts-dev qt6-translations-l10n
  qt6-image-formats-plugins libqt6svg6-dev libgl1-mesa-dev libqt6opengl6-dev
  libsqlite3-dev libpq-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev
  libxlsxwriter-dev libminizip-dev libfreexl-dev libshp-dev libsodium-dev
  xdg-utils fonts-noto-cjk poppler-utils
  postgresql postgresql-client
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
