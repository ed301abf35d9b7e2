#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quillory needs.
# Only missing packages are installed; apt-get runs through sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  qt6-image-formats-plugins qt6-translations-l10n
  libgl-dev
  fonts-ipafont-gothic
  qt6-gtk-platformtheme
  libexiv2-dev
  libjpeg62-turbo-dev
  libpng-dev
  libssh-dev openssh-client openssh-server
  xvfb xauth xdg-utils xdotool
  desktop-file-utils appstream shared-mime-info libxml2-utils
  chromium tidy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
