#!/usr/bin/env bash
# Installs what building and testing the programs needs, from Debian's packages.
# Run as root (sudo may be absent); packages already present are left as they are.
set -euo pipefail
packages=(cmake g++ make pkg-config liblua5.4-dev libxcb1-dev libxcb-keysyms1-dev libxcb-icccm4-dev x11proto-dev libx11-dev libxtst-dev libgtest-dev libgmock-dev xvfb xfonts-base openbox twm icewm valgrind locales "$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
