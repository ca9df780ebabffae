#!/usr/bin/env bash
# The Windows build, from Debian: installs the cross compiler, Wine and Lua's
# source, builds the windows preset (build-windows/), checks that each program
# loads the system's DLLs alone and its image header, runs its tests under
# Wine, packs the zip, and runs the end-to-end tests of the default build
# (build/) against its programs and its unpacked zip under Wine (the e2e.wine
# tests) and compares the probe's output on the stand-in with its output
# under Wine (probe.against_wine).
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
  # The image header: no link time, Vista (6.0) as the oldest system, terminal-server aware.
  header=$(TZ=UTC x86_64-w64-mingw32-objdump -p "build-windows/$program.exe")
  for line in 'Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' 'MajorSubsystemVersion[[:space:]]+6' \
    'MinorSubsystemVersion[[:space:]]+0' 'TERMINAL_SERVICE_AWARE'; do
    grep -qE "^[[:space:]]*$line\$" <<<"$header" || { echo "$program.exe's header lacks: $line" >&2; exit 1; }
  done
done

ctest --preset windows
(cd build-windows && rm -f ./*.zip && cpack -G ZIP >/dev/null && cmake -E tar tf brevion-plenion-*-win64.zip)

cmake --preset default -DWINDOWS_BUILD_DIR="$PWD/build-windows"
cmake --build --preset default -j "$(nproc)"
ctest --preset default -R '^(e2e\.wine|probe)\.'
