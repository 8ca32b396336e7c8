#!/usr/bin/env bash
# Runs every fuzz target of the "fuzz" preset for a bounded time from its checked-in corpus.
#   fuzz/run.sh [SECONDS]     (default 20 each)
# New inputs go to a temporary corpus; the checked-in one is only read. A crash, a leak, a
# sanitizer report or a hang (10 s on one input) fails the run and leaves the input in
# build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bin=build-fuzz/bin
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"
status=0
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  [ -x "$bin/$target" ] || { echo "missing fuzz target $bin/$target" >&2; status=1; continue; }
  work=$(mktemp -d)
  echo "== $target (${seconds}s)"
  if ! "$bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work" "$corpus" \
      > "$artifacts/$target.log" 2>&1; then
    tail -n 40 "$artifacts/$target.log"
    status=1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|cov: ' \
    "$artifacts/$target.log" | tail -n 4
  rm -rf "$work"
done
exit $status
