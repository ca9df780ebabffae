#!/usr/bin/env bash
# Builds the Debian package, the Windows zip and the two .exe files a second
# time and checks with cmp that they are the same bytes as the first build's
# in build-package/ and build-windows/ (tools/package-check.sh and
# tools/windows-check.sh make those; they are brought up to date here). The
# second build is a copy of the tree at another, longer path, built later,
# with umask 077 and in another time zone. Both take SOURCE_DATE_EPOCH from
# the last commit: the first as cpack reads it from git, the copy, which has
# no .git, from the environment. On a difference, diffoscope (when
# installed) says where it lies.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh windows file git
for build in build-package build-windows; do
  [ -f "$build/CMakeCache.txt" ] || { echo "no first build in $build/: run tools/package-check.sh and tools/windows-check.sh" >&2; exit 1; }
done

cmake --build build-package -j "$(nproc)"
(cd build-package && rm -f ./*.deb && cpack -G DEB >/dev/null)
cmake --build build-windows -j "$(nproc)"
(cd build-windows && rm -f ./*.zip && cpack -G ZIP >/dev/null)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/a/much/longer/path/than/the/first/one
mkdir -p "$copy"
# The tree as it is, edits included; no build directories and no .git.
{ git ls-files; git ls-files --others --exclude-standard; } | sort -u |
  while read -r file; do [ -f "$file" ] && printf '%s\0' "$file"; done |
  (umask 077 && xargs -0 cp --parents -t "$copy")

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
(
  cd "$copy"
  umask 077
  export TZ=Pacific/Kiritimati
  # As tools/package-check.sh and tools/windows-check.sh configure them, without the tests.
  cmake -S . -B build-package -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-package -j "$(nproc)" >/dev/null
  (cd build-package && cpack -G DEB >/dev/null)
  cmake --preset windows -DBUILD_TESTING=OFF >/dev/null
  cmake --build --preset windows -j "$(nproc)" >/dev/null
  (cd build-windows && cpack -G ZIP >/dev/null)
)

differ=0
for file in build-package/*.deb build-windows/*.zip build-windows/brevion.exe build-windows/plenion.exe; do
  if cmp "$file" "$copy/$file"; then
    echo "the same bytes from both builds: $file"
  else
    differ=1
    if command -v diffoscope >/dev/null; then diffoscope "$file" "$copy/$file" || true; fi
  fi
done
exit "$differ"
