#!/usr/bin/env bash
# The Windows build, from Debian: installs the cross compiler, Wine and Lua's
# source, builds the windows preset (build-windows/), checks that each program
# loads the system's DLLs alone, runs its tests under Wine, packs the zip, and
# runs the end-to-end tests of the default build (build/) against its
# programs under Wine (the e2e.wine tests) and compares the probe's output on
# the stand-in with its output under Wine (probe.against_wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh windows
cmake --preset windows
cmake --build --preset windows -j "$(nproc)"

# The system's: kernel32, user32, gdi32 and the C runtime (msvcrt, or the
# universal one and its api-ms-win-* forwarders).
for program in brevion plenion; do
  dlls=$(x86_64-w64-mingw32-objdump -p "build-windows/$program.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  others=$(grep -viE '^(kernel32|user32|gdi32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' <<<"$dlls" || true)
  if [ -n "$others" ]; then
    echo "$program.exe loads DLLs beyond the system's: $others" >&2
    exit 1
  fi
  echo "$program.exe loads" $dlls
done

ctest --preset windows
(cd build-windows && rm -f ./*.zip && cpack -G ZIP >/dev/null && cmake -E tar tf lua-window-programs-*-win64.zip)

cmake --preset default -DWINDOWS_BUILD_DIR="$PWD/build-windows"
cmake --build --preset default -j "$(nproc)"
ctest --preset default -R '^(e2e\.wine|probe)\.'
