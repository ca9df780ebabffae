#!/usr/bin/env bash
# Builds the Debian package in build-package/, checks its manual pages with
# groff and the package with lintian, installs it with dpkg, runs the
# installed programs once under a private Xvfb and removes the package again.
# Run as root; a lua-window-programs installed before is removed too.
set -euo pipefail
cd "$(dirname "$0")/.."
package=lua-window-programs
bash tools/install-deps.sh dpkg-dev file lintian groff-base

cmake -S . -B build-package -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
cmake --build build-package -j "$(nproc)"
rm -f build-package/*.deb
(cd build-package && cpack -G DEB)
deb=$(echo build-package/"$package"_*.deb)

for page in build-package/man/*.1; do
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    printf '%s: %s\n' "$page" "$warnings" >&2
    exit 1
  fi
done
lintian --fail-on error,warning "$deb"

scratch=$(mktemp -d)
clean_up() {
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then dpkg -r "$package"; fi
  rm -rf "$scratch"
}
trap clean_up EXIT

cc -O2 -o "$scratch/close-window" tools/close-window.c -lX11
dpkg -i "$deb"

version=$(/usr/bin/brevion --version)
echo "$version"
[ "$version" = "brevion $(dpkg-deb -f "$deb" Version)" ]

# shellcheck source=tools/xvfb.sh
source tools/xvfb.sh
start_xvfb -nolisten tcp -screen 0 1280x1024x24

mkdir "$scratch/work"
cp "/usr/share/doc/$package/examples/plenion.lua" "$scratch/work/"
(cd "$scratch/work" && exec timeout 30 /usr/bin/plenion) &
plenion_pid=$!
"$scratch/close-window" "Lua plenion Example"
status=0
wait "$plenion_pid" || status=$?
echo "installed plenion ended with status $status after the close request"
[ "$status" -eq 0 ]

dpkg -r "$package"
