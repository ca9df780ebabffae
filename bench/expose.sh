#!/usr/bin/env bash
# Builds plenion in release mode and bench/expose.c, runs plenion on a private 8192x8192 Xvfb
# with three client sizes and prints what repainting a 20x20 uncovered patch, the same behind a
# flood of 40,000 synthetic exposes, and one caption-drag step cost at each, beside the server's
# own cost of moving a bare window that size. RUNS (40), FLOODS (5) and STEPS (30) set how many
# samples are taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-40}
floods=${FLOODS:-5}
steps=${STEPS:-30}
build=$root/build-bench
work=$(mktemp -d /tmp/bench-expose.XXXXXX)
trap 'rm -rf "$work"' EXIT

bash "$root/tools/install-deps.sh" gcc >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target plenion >/dev/null
mkdir -p "$build/bench"
gcc -O2 -Wall -Wextra -o "$build/bench/expose" "$root/bench/expose.c" -lXtst -lX11
probe=$build/bench/expose

# The screen takes 256 MiB; -br gives a black root, so that a moved window's old place reads black.
# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"
start_xvfb -screen 0 8192x8192x24 -br -nolisten tcp -noreset

# plenion's outer corner is (100, 200), so its client area starts at (103, 222).
sizes=(640x480 4000x3000 8000x8000)
echo "measuring: $runs exposes, $floods floods and $steps drag steps at each of ${sizes[*]}" >&2
for size in "${sizes[@]}"; do
  # The largest window has no room on the screen to be dragged right.
  size_steps=$steps
  [ "$size" = 8000x8000 ] && size_steps=0
  mkdir -p "$work/$size"
  printf 'width = %s\nheight = %s\nbackground = {r = 255, g = 0, b = 0}\n' "${size%x*}" "${size#*x}" \
    >"$work/$size/plenion.lua"
  (cd "$work/$size" && "$probe" 103 222 "${size%x*}" "${size#*x}" ff0000 "$runs" "$floods" "$size_steps" -- "$build/plenion") >"$work/$size.out"
done

# The median of KEY=VALUE in FILE, in milliseconds; "-" when there are none.
median() {
  sed -n "s/^$2=\([0-9]*\)$/\1/p" "$1" | sort -n | awk '{ v[NR] = $1 / 1000 }
    END { if (NR == 0) print "-"; else printf "%.3f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# One table row: label, key, the size the ratio is taken against, its target (or "-").
# The ratio is that size's median over the 640x480 one.
row() {
  local small large ratio verdict
  small=$(median "$work/640x480.out" "$2")
  large=$(median "$work/$3.out" "$2")
  ratio=$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  verdict=$(awk -v r="$ratio" -v t="$4" 'BEGIN { print (t == "-" ? "" : (r + 0 <= t + 0 ? "met" : "MISSED")) }')
  printf '%-30s %10s %10s %10s %7s  %-7s %s\n' "$1" "$small" "$(median "$work/4000x3000.out" "$2")" \
    "$(median "$work/8000x8000.out" "$2")" "$ratio" "$([ "$4" = - ] && echo - || echo "<=$4")" "$verdict"
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; medians in ms of $runs exposes, $floods floods and $steps drag steps"
printf '%-30s %10s %10s %10s %7s  %-7s %s\n' figure 640x480 4000x3000 8000x8000 ratio target verdict
row "uncovered 20x20 patch repainted" expose_us 8000x8000 1.5
row "the same, behind 40000 exposes" flood_us 8000x8000 -
row "caption-drag step" drag_us 4000x3000 -
row "same step, bare X window" bare_us 4000x3000 -
echo "ratio: the 8000x8000 (expose) or 4000x3000 (drag) median over the 640x480 one;"
echo "a bare X window of the client's size moved by the same steps shows what the server itself spends"
