#!/usr/bin/env bash
# Builds the programs in release mode, the baseline, the peers, the probe and the slow link, runs them on a
# private Xvfb and prints one table: each figure's median (min-max) beside its yardstick's, their ratio and target.
# RUNS (40), IDLE_RUNS (3), IDLE_SECONDS (10) and ERROR_RUNS (100) set how many samples are taken;
# BENCH_LDFLAGS tries linker flags for the programs without touching the project's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-40}
idle_runs=${IDLE_RUNS:-3}
idle_seconds=${IDLE_SECONDS:-10}
error_runs=${ERROR_RUNS:-100}
link_delay_ms=10
build=$root/build-bench
work=$(mktemp -d /tmp/bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work" "${a11y_dir:-}"
}
trap cleanup EXIT

bash "$root/tools/install-deps.sh" lua5.4 gcc libsdl2-dev tk >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="${BENCH_LDFLAGS:-}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target brevion plenion >/dev/null
mkdir -p "$build/bench"
compile() { gcc -O2 -Wall -Wextra -o "$build/bench/$1" "$root/bench/$1.c" "${@:2}"; }
compile baseline -lX11
compile probe -lX11
compile proxy
# shellcheck disable=SC2046 # pkg-config prints several flags
compile sdl_peer $(pkg-config --cflags --libs sdl2)
probe=$build/bench/probe

# Waits until FILE has a line, as a server writes once it accepts connections, and prints it.
first_line() {
  for _ in $(seq 100); do grep -q . "$1" && break; sleep 0.1; done
  head -n1 "$1"
}

# Without -noreset the server would reset whenever a run's last client leaves, refusing or slowing
# the next run's connection.
# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"
start_xvfb -screen 0 1280x1024x24 -nolisten tcp -noreset
direct=$DISPLAY
server=${DISPLAY#:}

# The slow link listens on 127.0.0.1 only and reaches the server through its Unix socket, so the server
# itself needs no TCP port and keeps its access control. Display numbers from 100 up stay clear of the
# servers that tests start meanwhile.
"$build/bench/proxy" "$link_delay_ms" "/tmp/.X11-unix/X$server" 100 >"$work/link" 2>"$work/proxy.log" &
pids+=($!)
link_display=$(first_line "$work/link")
[ -n "$link_display" ] || { cat "$work/proxy.log" >&2; echo "the slow link did not start" >&2; exit 1; }
slow=127.0.0.1:$link_display

mkdir -p "$work/window" "$work/empty"
printf 'width = 640\nheight = 480\nbackground = {r = 255, g = 0, b = 0}\n' >"$work/window/plenion.lua"
printf 'wm geometry . 640x480+100+200\n. configure -background red\n' >"$work/window/peer.tcl"
: >"$work/empty/brevion.lua"
message=$(cd "$work/empty" && env -u DISPLAY "$build/brevion" 2>&1) && status=0 || status=$?
[ "$status" = 1 ] && [ "$message" = "Error: Invalid configuration file!" ] ||
  { echo "brevion on an empty file said '$message' with status $status" >&2; exit 1; }

# A pixel in the middle of plenion's 640x480 client area, whose corner is at (103, 222); the peers'
# windows have no frame, so theirs spans (100, 200) to (739, 679) and holds it too.
watch=(423 462 ff0000)
# The probe always watches directly; DISPLAY=$slow sends only the command over the slow link.
window_run() { (cd "$work/window" && DISPLAY=$1 "$probe" window "$direct" "${watch[@]}" "$2" -- "${@:3}"); }
error_run() { (cd "$work/empty" && env -u DISPLAY "$probe" run -- "$@"); }

# All take turns, so that a drift in the machine's speed hits each alike.
echo "measuring: $runs runs of each window, $idle_runs idle runs of ${idle_seconds} s, $error_runs error-path runs" >&2
for _ in $(seq "$runs"); do
  window_run "$direct" 0 "$build/plenion" >>"$work/plenion"
  window_run "$direct" 0 "$build/bench/baseline" >>"$work/baseline"
  window_run "$slow" 0 "$build/plenion" >>"$work/plenion.slow"
  window_run "$slow" 0 "$build/bench/baseline" >>"$work/baseline.slow"
  window_run "$direct" 0 "$build/bench/sdl_peer" >>"$work/sdl"
  window_run "$direct" 0 wish peer.tcl >>"$work/tk"
done
for _ in $(seq "$idle_runs"); do
  window_run "$direct" "$idle_seconds" "$build/plenion" >>"$work/plenion.idle"
  window_run "$direct" "$idle_seconds" "$build/bench/baseline" >>"$work/baseline.idle"
done
for _ in $(seq "$error_runs"); do
  error_run "$build/brevion" >>"$work/brevion"
  error_run lua5.4 brevion.lua >>"$work/lua"
done
"$probe" trips "$slow" 20 >"$work/trips"

# ---- Screen readers: start-up with an accessibility bus running, and without one ----
# A second server, whose session runs the accessibility bus as a desktop does: the launcher, started
# by D-Bus activation, names the bus on the root window. Each window there and on the first server runs
# with the bridge on and with NO_AT_BRIDGE=1, which leaves out all of the bridge's work.
a11y_dir=$(mktemp -d /tmp/bench-a11y.XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$a11y_dir/display" 2>/dev/null &
pids+=($!)
a11y_display=:$(first_line "$a11y_dir/display")
a11y_session=$(DISPLAY=$a11y_display HOME=$a11y_dir XDG_RUNTIME_DIR=$a11y_dir \
  dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$a11y_dir/pid")
pids+=("$(cat "$a11y_dir/pid")")
DBUS_SESSION_BUS_ADDRESS=$a11y_session gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.a11y.Bus.GetAddress >/dev/null
a11y_bus=$(DISPLAY=$a11y_display xprop -root AT_SPI_BUS | sed -n 's/.*= "\(.*\)"/\1/p')
[ -n "$a11y_bus" ] || { echo "the accessibility bus did not start" >&2; exit 1; }
# The registry, started before the first run, as a screen reader's session has it.
gdbus call --address "$a11y_bus" --dest org.a11y.atspi.Registry --object-path /org/a11y/atspi/accessible/root \
  --method org.a11y.atspi.Accessible.GetChildren >/dev/null
a11y_run() {
  (cd "$work/window" && DISPLAY=$1 env "${@:2}" "$probe" window "$1" "${watch[@]}" 0 -- "$build/plenion")
}
for _ in $(seq "$runs"); do
  a11y_run "$a11y_display" >>"$work/plenion.bus"
  a11y_run "$a11y_display" NO_AT_BRIDGE=1 >>"$work/plenion.bus.off"
  a11y_run "$direct" >>"$work/plenion.nobus"
  a11y_run "$direct" NO_AT_BRIDGE=1 >>"$work/plenion.nobus.off"
done

for file in plenion baseline plenion.slow baseline.slow sdl tk plenion.bus plenion.bus.off plenion.nobus plenion.nobus.off; do
  grep -qv 'exit=0' "$work/$file" && echo "warning: a $file run did not exit with status 0" >&2
  grep -qv 'area=640x480+' "$work/$file" && echo "warning: a $file run showed a red area other than 640x480" >&2
done

# The samples of KEY=VALUE in FILE, divided by SCALE: "median min max".
stats() {
  sed -n "s/.*\b$2=\([-0-9]*\).*/\1/p" "$1" | sort -n |
    awk -v scale="$3" '{ v[NR] = $1 / scale }
      END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%g %g %g\n", m, v[1], v[NR] }'
}
median() { stats "$@" | cut -d' ' -f1; }

# One table row: label, program value, yardstick value, target ("0.9x" for a ratio, "3" for the program's
# own value, "0" for nothing at all in any sample, "-" for none), and the program's maximum for a "0" target.
# A value is "median (min-max)" or a single number; the ratio is program median over yardstick median.
row() {
  awk -v label="$1" -v a="$2" -v b="$3" -v target="$4" -v amax="${5:-0}" 'BEGIN {
      am = a + 0; bm = b + 0
      ratio = bm > 0 ? sprintf("%.2f", am / bm) : (am > 0 ? "inf" : "-")
      if (target == "-") { shown = "-"; verdict = "" }
      else if (target == "0") { shown = "0"; met = am == 0 && amax == 0 }
      else if (target ~ /x$/) { shown = "<=" target; met = ratio != "inf" && ratio + 0 <= target + 0 }
      else { shown = "<=" target; met = am <= target + 0 }
      if (target != "-") verdict = met ? "met" : "MISSED"
      line = sprintf("%-38s %-24s %-24s %6s  %-7s %s", label, a, b, ratio, shown, verdict)
      sub(/ +$/, "", line)
      print line }'
}
# The cell of KEY in FILE: "median (min-max)".
cell() {
  read -r m lo hi < <(stats "$1" "$2" "$3")
  printf '%.4g (%.4g-%.4g)' "$m" "$lo" "$hi"
}
# A row of KEY/SCALE from two sample files.
sampled_row() { row "$1" "$(cell "$2" "$4" "$5")" "$(cell "$3" "$4" "$5")" "$6" "$(stats "$2" "$4" "$5" | cut -d' ' -f3)"; }
# Round trips before the first pixel: the time the slow link adds, from medians, over one round trip 2D.
round_trips() {
  awk -v slow="$(median "$work/$1.slow" start_us 1000)" -v direct="$(median "$work/$1" start_us 1000)" \
    -v trip="$((2 * link_delay_ms))" 'BEGIN { printf "%.1f", (slow - direct) / trip }'
}

# What the dynamic loader does before main, the usual difference on the error path and at start-up.
loaded() {
  local objects relocations
  objects=$(cd "$work/empty" && LD_TRACE_LOADED_OBJECTS=1 "$@" 2>/dev/null | grep -c '=>')
  relocations=$(cd "$work/empty" && env -u DISPLAY LD_DEBUG=statistics "$@" 2>&1 >/dev/null |
    sed -n 's/.*number of relocations: *\([0-9]*\).*/\1/p' | head -n1)
  echo "$(basename "$1"): $objects shared objects, $relocations relocations"
}
# The shared objects a window had mapped 0.3 s after its first paint, in its first run, one a line.
mapped() { sed -n '1s/.*objects=\([^ ]*\).*/\1/p' "$work/$1" | tr ',' '\n' | sort; }
# The red areas the probe saw in a window's runs (one unless a run differed).
red_areas() { sed -n 's/.*area=\([^ ]*\).*/\1/p' "$work/$1" | sort -u | paste -sd/; }
# What a window held 0.3 s after its first paint (medians of its runs), as the notes list it.
held() {
  printf '  %-9s %s+%s KiB anon+file, %s shared objects, red %s\n' "$2" "$(median "$work/$1" anon_kb 1)" \
    "$(median "$work/$1" file_kb 1)" "$(mapped "$1" | wc -l)" "$(red_areas "$1")"
}

echo
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; medians (min-max); ratio = program / yardstick"
printf '%-38s %-24s %-24s %6s  %-7s %s\n' figure program yardstick ratio target verdict
echo "plenion against the Xlib baseline (bench/baseline.c):"
sampled_row "start-up to first pixel, ms" "$work/plenion" "$work/baseline" start_us 1000 0.9x
sampled_row "start-up over a ${link_delay_ms} ms link, ms" "$work/plenion.slow" "$work/baseline.slow" start_us 1000 -
row "round trips before the first pixel" "$(round_trips plenion)" "$(round_trips baseline)" 3
sampled_row "resident memory, MiB" "$work/plenion" "$work/baseline" rss_kb 1024 1.05x
sampled_row "idle CPU over ${idle_seconds} s, ticks" "$work/plenion.idle" "$work/baseline.idle" ticks 1 0
sampled_row "close latency, ms" "$work/plenion" "$work/baseline" close_us 1000 -
echo "brevion against bare lua5.4 on the same empty file:"
sampled_row "error path, no display, ms" "$work/brevion" "$work/lua" wall_us 1000 0.9x
echo "plenion with its screen reader bridge (program) and with NO_AT_BRIDGE=1 (yardstick):"
sampled_row "start-up without a bus, ms" "$work/plenion.nobus" "$work/plenion.nobus.off" start_us 1000 1.05x
sampled_row "start-up with an accessibility bus, ms" "$work/plenion.bus" "$work/plenion.bus.off" start_us 1000 -
sampled_row "resident memory with a bus, MiB" "$work/plenion.bus" "$work/plenion.bus.off" rss_kb 1024 -
echo "peers (program = the peer, yardstick = plenion, ratio = peer / plenion):"
sampled_row "SDL2 start-up to first pixel, ms" "$work/sdl" "$work/plenion" start_us 1000 -
sampled_row "SDL2 resident memory, MiB" "$work/sdl" "$work/plenion" rss_kb 1024 -
sampled_row "Tk start-up to first pixel, ms" "$work/tk" "$work/plenion" start_us 1000 -
sampled_row "Tk resident memory, MiB" "$work/tk" "$work/plenion" rss_kb 1024 -
echo
echo "round trips = (over the link - direct) / 2D, D = ${link_delay_ms} ms; one XSync over the link took" \
  "$(median "$work/trips" trip_us 1000) ms"
echo "loaded at start-up: $(loaded "$build/plenion"); $(loaded "$build/bench/baseline")"
echo "plenion maps beyond the baseline: $(comm -23 <(mapped plenion) <(mapped baseline) | paste -sd' ')"
echo "loaded on the error path: $(loaded "$build/brevion"); $(loaded lua5.4 brevion.lua)"
echo "held 0.3 s after the first paint:"
held plenion plenion
held baseline baseline
held sdl SDL2
held tk Tk
echo "peers: bench/sdl_peer.c (SDL2, window surface), wish with bench/run.sh's peer.tcl (Tk)"
