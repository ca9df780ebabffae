#!/usr/bin/env bash
# Sends random input to plenion's window and to its error box for MINUTES
# minutes each, side by side, in the sanitizer build. The seed is MONKEY_SEED
# when set, else a new one; a failure prints it with the burst to repeat.
set -euo pipefail
minutes=${1:?usage: tools/monkey.sh MINUTES}
[[ $minutes =~ ^[0-9]+$ ]] || { echo "MINUTES must be a whole number" >&2; exit 2; }
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset sanitize
cmake --build --preset sanitize --target e2e_monkey_tests -j "$(nproc)"

export MONKEY_SEED=${MONKEY_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
export MONKEY_SECONDS=$((minutes * 60))
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "seed $MONKEY_SEED, $minutes minutes for each target"
pids=()
for target in window error_box; do
  build-sanitize/tests/e2e/e2e_monkey_tests --gtest_filter="*/$target" >"build-sanitize/monkey-$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in window error_box; do
  echo "== $target (build-sanitize/monkey-$target.log)"
  grep -E '^monkey |Failure|repeat with|^  |OK \]|FAILED \]' "build-sanitize/monkey-$target.log" || true
done
exit $status
