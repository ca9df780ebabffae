#!/usr/bin/env bash
# Start-up to the first client pixel of plenion.exe under Wine, with a warm
# wineserver, beside the native plenion in the same run, on the Wine session's
# own Xvfb; for information, with no target. Then what Wine spends that time
# on. RUNS (20) sets the samples of each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-20}
build=$root/build-bench
windows=$root/build-windows
session=$build/wine
work=$(mktemp -d /tmp/bench-wine.XXXXXX)
wine_session() { "$root/tools/wine-session.sh" "$1" "$session" "${@:2}"; }
cleanup() {
  wine_session stop
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/tools/install-deps.sh" windows gcc >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target brevion plenion >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target brevion plenion >/dev/null
mkdir -p "$build/bench"
gcc -O2 -Wall -Wextra -o "$build/bench/probe" "$root/bench/probe.c" -lX11
probe=$build/bench/probe

wine_session start
display=$(cat "$session/display")
printf 'width = 640\nheight = 480\nbackground = {r = 255, g = 0, b = 0}\n' >"$work/plenion.lua"
# A pixel in the middle of the client area, whose corner is at (103, 222) under both.
window_run() { (cd "$work" && DISPLAY=$display "$probe" window "$display" 423 462 ff0000 0 -- "$@"); }
version_run() { (cd "$work" && "$probe" run -- "$@"); }
wine_run=("$root/tools/wine-session.sh" run "$session")

# The first Wine run starts the desktop process and fills the caches; it is not counted.
window_run "${wine_run[@]}" "$windows/plenion.exe" >/dev/null
echo "measuring: $runs runs of each, taking turns" >&2
for _ in $(seq "$runs"); do
  window_run "$build/plenion" >>"$work/native"
  window_run "${wine_run[@]}" "$windows/plenion.exe" >>"$work/wine"
  version_run "$build/brevion" --version >>"$work/native.version"
  version_run "${wine_run[@]}" "$windows/brevion.exe" --version >>"$work/wine.version"
  version_run "${wine_run[@]}" --version >>"$work/wine.alone"
done
for file in native wine; do
  grep -qv 'exit=0' "$work/$file" && echo "warning: a $file run did not exit with status 0" >&2
  grep -qv 'area=640x480+' "$work/$file" && echo "warning: a $file run showed a red area other than 640x480" >&2
done

# "median (min-max)" of KEY=VALUE in FILE, divided by 1000.
cell() {
  sed -n "s/.*\b$2=\([0-9]*\).*/\1/p" "$1" | sort -n |
    awk '{ v[NR] = $1 / 1000 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.4g (%.4g-%.4g)\n", m, v[1], v[NR] }'
}
row() {
  local a b
  a=$(cell "$work/$2" "$4")
  b=$(cell "$work/$3" "$4")
  awk -v label="$1" -v a="$a" -v b="$b" 'BEGIN { printf "%-36s %-24s %-24s %7.1f\n", label, a, b, (b + 0) / (a + 0) }'
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; medians (min-max) of $runs runs; ratio = Wine / native"
printf '%-36s %-24s %-24s %7s\n' figure native "under Wine" ratio
row "start-up to first pixel, ms" native wine start_us
row "resident memory, MiB" native wine rss_kb
row "close latency, ms" native wine close_us
row "--version to exit, ms" native.version wine.version wall_us
printf '%-36s %-24s %-24s\n' "wine --version alone, ms" - "$(cell "$work/wine.alone" wall_us)"
echo
# Where the time goes: the DLLs that one window run loads, by Wine's own
# clock from the process's first debug line, until the window shows.
(cd "$work" && DISPLAY=$display WINEDEBUG=+timestamp,+loaddll \
  "${wine_run[@]}" "$windows/plenion.exe" >/dev/null 2>"$work/loaddll") &
traced=$!
for _ in $(seq 100); do
  DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -q '"Lua plenion Example"' && break
  sleep 0.05
done
kill "$traced" 2>/dev/null || true
wait "$traced" 2>/dev/null || true
echo "plenion.exe under Wine loads $(grep -c 'Loaded L"' "$work/loaddll") DLLs before its window shows," \
  "each at ms after the process's first debug line (* = Wine's builtin):"
awk -F: '/Loaded L"/ { t = $1 + 0; if (t0 == "") t0 = t; name = $0; sub(/.*Loaded L"/, "", name); sub(/".*/, "", name)
    n = split(name, part, /\\/); printf "%s%s %.0f\n", part[n], $0 ~ /: builtin/ ? "*" : "", (t - t0) * 1000 }' \
  "$work/loaddll" | paste -sd',' | sed 's/,/, /g' | fold -s -w 100 | sed 's/^/  /'
