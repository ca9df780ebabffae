#!/usr/bin/env bash
# Regenerates docs/brevion.png, docs/plenion.png, docs/window-menu.png and
# docs/error-box.png under a private Xvfb, installing what it needs first (as root).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
docs=$root/docs

bash "$root/tools/install-deps.sh" x11-utils x11-apps imagemagick xdotool

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target brevion plenion -j"$(nproc)" >/dev/null

work=$(mktemp -d)
program_pid=""
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tools/xvfb.sh
source "$root/tools/xvfb.sh"
start_xvfb -screen 0 1280x1024x24 -nolisten tcp -noreset

# shot PROGRAM CONFIG TITLE OUTPUT [KEYS]: runs PROGRAM on CONFIG, waits for
# the window titled TITLE, types KEYS (xdotool's names) if given and crops the
# screen to the window.
shot() {
  local program=$1 config=$2 title=$3 output=$4 keys=${5:-}
  local dir=$work/$program-$(basename "$output" .png)
  mkdir -p "$dir"
  printf '%s\n' "$config" >"$dir/$program.lua"
  (cd "$dir" && exec "$build/$program") 2>/dev/null &
  program_pid=$!
  local info=""
  for _ in $(seq 200); do
    info=$(xwininfo -name "$title" 2>/dev/null | grep -E 'Absolute upper-left|Width|Height|Map State' || true)
    [[ $info == *IsViewable* ]] && break
    sleep 0.05
  done
  [[ $info == *IsViewable* ]] || { echo "screenshots: no window titled '$title'" >&2; exit 1; }
  sleep 0.5  # let the first paint land
  if [[ -n $keys ]]; then
    xdotool key "$keys"
    sleep 0.5
  fi
  local x y w h
  x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
  w=$(awk '/Width/ {print $NF}' <<<"$info")
  h=$(awk '/Height/ {print $NF}' <<<"$info")
  xwd -root -silent >"$work/screen.xwd"
  convert "xwd:$work/screen.xwd" -crop "${w}x${h}+${x}+${y}" +repage "$output"
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
  echo "wrote ${output#"$root"/} (${w}x${h})"
}

mkdir -p "$docs"
shot brevion 'width = 640
height = 480' "Lua brevion Example" "$docs/brevion.png"
shot plenion 'width = 640
height = 480
background = {r = 255, g = 0, b = 0}' "Lua plenion Example" "$docs/plenion.png"
shot brevion 'width = 320
height = 200' "Lua brevion Example" "$docs/window-menu.png" alt+space
shot brevion 'width = "wide"
height = 480' "Error" "$docs/error-box.png"
