#!/usr/bin/env bash
# Runs the wire fuzzer in the sanitizer build for MINUTES minutes, one
# process per core, each on seeds of its own from WIRE_FUZZ_FIRST_SEED (a new
# one when unset); a failure prints its seed, which WIRE_FUZZ_SEED=S repeats.
set -euo pipefail
minutes=${1:?usage: tools/wire-fuzz.sh MINUTES}
[[ $minutes =~ ^[0-9]+$ ]] || { echo "MINUTES must be a whole number" >&2; exit 2; }
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset sanitize
cmake --build --preset sanitize --target e2e_wire_fuzz_tests plenion -j "$(nproc)"

first=${WIRE_FUZZ_FIRST_SEED:-$(od -An -N3 -tu4 /dev/urandom | tr -d ' ')}
export WIRE_FUZZ_SECONDS=$((minutes * 60))
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
processes=$(nproc)
echo "seeds from $first, $processes processes, $minutes minutes"
pids=()
# Process p runs the first shard, whose seeds step by the shard count, from a start far from the others'.
for p in $(seq 0 $((processes - 1))); do
  WIRE_FUZZ_FIRST_SEED=$((first + p * 1000000)) build-sanitize/tests/e2e/e2e_wire_fuzz_tests \
    --gtest_filter='*shard_0' >"build-sanitize/wire-fuzz-$p.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for p in $(seq 0 $((processes - 1))); do
  grep -E '^wire fuzz |^seed [0-9]+:|^  ' "build-sanitize/wire-fuzz-$p.log" || true
done
exit $status
