#!/usr/bin/env bash
# Builds the programs in release mode, the baseline and the probe, runs them on a private Xvfb
# and prints one table: each figure's median (min-max) beside its baseline's, their ratio and target.
# RUNS (40), IDLE_RUNS (3), IDLE_SECONDS (10) and ERROR_RUNS (100) set how many samples are taken;
# BENCH_LDFLAGS tries linker flags for the programs without touching the project's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-40}
idle_runs=${IDLE_RUNS:-3}
idle_seconds=${IDLE_SECONDS:-10}
error_runs=${ERROR_RUNS:-100}
build=$root/build-bench
work=$(mktemp -d /tmp/bench.XXXXXX)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

bash "$root/tools/install-deps.sh" lua5.4 gcc >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="${BENCH_LDFLAGS:-}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target brevion plenion >/dev/null
mkdir -p "$build/bench"
gcc -O2 -Wall -Wextra -o "$build/bench/baseline" "$root/bench/baseline.c" -lX11
gcc -O2 -Wall -Wextra -o "$build/bench/probe" "$root/bench/probe.c" -lX11
probe=$build/bench/probe

# Xvfb writes its display number on fd 3 once it accepts connections; without -noreset it would
# reset whenever a run's last client leaves, refusing or slowing the next run's connection.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
has_line() { [ "$(wc -l <"$work/display")" -ge 1 ]; }
for _ in $(seq 100); do has_line && break; sleep 0.1; done
has_line || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

mkdir -p "$work/window" "$work/empty"
printf 'width = 640\nheight = 480\nbackground = {r = 255, g = 0, b = 0}\n' >"$work/window/plenion.lua"
: >"$work/empty/brevion.lua"
message=$(cd "$work/empty" && env -u DISPLAY "$build/brevion" 2>&1) && status=0 || status=$?
[ "$status" = 1 ] && [ "$message" = "Error: Invalid configuration file!" ] ||
  { echo "brevion on an empty file said '$message' with status $status" >&2; exit 1; }

# A pixel in the middle of the 640x480 client area, whose corner is at (103, 222).
watch=(423 462 ff0000)
window_run() { (cd "$work/window" && "$probe" window "${watch[@]}" "$1" -- "${@:2}"); }
error_run() { (cd "$work/empty" && env -u DISPLAY "$probe" run -- "$@"); }

# Program and baseline take turns, so that a drift in the machine's speed hits both alike.
echo "measuring: $runs window runs, $idle_runs idle runs of ${idle_seconds} s, $error_runs error-path runs" >&2
for _ in $(seq "$runs"); do
  window_run 0 "$build/plenion" >>"$work/plenion"
  window_run 0 "$build/bench/baseline" >>"$work/baseline"
done
for _ in $(seq "$idle_runs"); do
  window_run "$idle_seconds" "$build/plenion" >>"$work/plenion.idle"
  window_run "$idle_seconds" "$build/bench/baseline" >>"$work/baseline.idle"
done
for _ in $(seq "$error_runs"); do
  error_run "$build/brevion" >>"$work/brevion"
  error_run lua5.4 brevion.lua >>"$work/lua"
done

grep -qv 'exit=0' "$work/plenion" "$work/baseline" && echo "warning: a window run did not exit with status 0" >&2

# What the dynamic loader does before main, the usual difference on the error path.
loaded() {
  local objects relocations
  objects=$(cd "$work/empty" && LD_TRACE_LOADED_OBJECTS=1 "$@" 2>/dev/null | grep -c '=>')
  relocations=$(cd "$work/empty" && env -u DISPLAY LD_DEBUG=statistics "$@" 2>&1 >/dev/null |
    sed -n 's/.*number of relocations: *\([0-9]*\).*/\1/p' | head -n1)
  echo "$1: $objects shared objects, $relocations relocations"
}

# The samples of KEY=VALUE in FILE, divided by SCALE: "median min max".
stats() {
  sed -n "s/.*\b$2=\([-0-9]*\).*/\1/p" "$1" | sort -n |
    awk -v scale="$3" '{ v[NR] = $1 / scale }
      END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%g %g %g\n", m, v[1], v[NR] }'
}
# One table row: label, program samples, baseline samples, key, scale, target ratio (or "-").
row() {
  read -r am amin amax < <(stats "$2" "$4" "$5")
  read -r bm bmin bmax < <(stats "$3" "$4" "$5")
  awk -v label="$1" -v am="$am" -v amin="$amin" -v amax="$amax" -v bm="$bm" -v bmin="$bmin" -v bmax="$bmax" \
    -v target="$6" 'BEGIN {
      ratio = bm > 0 ? sprintf("%.2f", am / bm) : (am > 0 ? "inf" : "-")
      if (target == "-") verdict = ""
      else if (target == "0") verdict = am == 0 && amax == 0 ? "met" : "MISSED"
      else verdict = ratio != "inf" && ratio + 0 <= target + 0 ? "met" : "MISSED"
      printf "%-34s %-24s %-24s %6s  %-7s %s\n", label, sprintf("%.4g (%.4g-%.4g)", am, amin, amax),
        sprintf("%.4g (%.4g-%.4g)", bm, bmin, bmax), ratio, target == "0" ? "0" : (target == "-" ? "-" : "<=" target),
        verdict }'
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; medians (min-max)"
printf '%-34s %-24s %-24s %6s  %-7s %s\n' figure program baseline ratio target verdict
row "start-up to first pixel, ms" "$work/plenion" "$work/baseline" start_us 1000 1.3
row "error path, no display, ms" "$work/brevion" "$work/lua" wall_us 1000 1.5
row "idle CPU over ${idle_seconds} s, ticks" "$work/plenion.idle" "$work/baseline.idle" ticks 1 0
row "resident memory, MiB" "$work/plenion" "$work/baseline" rss_kb 1024 1.5
row "close latency, ms" "$work/plenion" "$work/baseline" close_us 1000 -
echo "loaded on the error path: $(loaded "$build/brevion" | sed 's|.*/||'); $(loaded lua5.4 brevion.lua)"
echo "program: plenion (brevion on the error path); baseline: bench/baseline.c (lua5.4 on the error path)"
