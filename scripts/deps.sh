#!/usr/bin/env bash
# Installs the Debian packages ORVANE needs to build, test and run, when some are missing.
# As root it installs them; otherwise it lists what is missing and asks for sudo.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-psql libgl-dev
  qt6-translations-l10n
  libxlsxwriter-dev libpq-dev
  postgresql-15 postgresql-client-15
  xvfb xauth xdotool x11-utils
  fonts-dejavu-core
)
if [ "${1:-}" = "--run" ]; then
  packages+=(x11-apps imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
  # The Debian package starts its own cluster; the project runs private servers instead.
else
  echo "Missing packages; run as root or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
