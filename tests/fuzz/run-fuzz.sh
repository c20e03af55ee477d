#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, one after the other, then prints the
# executions and executions per second of each. Usage: run-fuzz.sh BUILD_DIR [SECONDS]
#
# Each target starts from its committed corpus (tests/fuzz/corpus/<target>/) and from what
# earlier runs found (BUILD_DIR/fuzz-corpus/<target>/); new inputs go only to the latter, and a
# crashing input to BUILD_DIR/fuzz-artifacts/<target>/. With FUZZ_MERGE=1 the inputs that add
# coverage are then merged into the committed corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:?usage: run-fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-120}
list="$build/fuzz_targets.txt"
[[ -f $list ]] || { echo "run-fuzz: $list is missing: configure $build with -DVEXA_FUZZ=ON" >&2; exit 2; }

summary=()
failed=0
while read -r target; do
  [[ -n $target ]] || continue
  scratch="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts/$target"
  committed="tests/fuzz/corpus/$target"
  mkdir -p "$scratch" "$artifacts"
  corpora=("$scratch")
  [[ -d $committed ]] && corpora+=("$committed")
  log="$artifacts/last-run.log"
  echo "== $target: ${seconds} s"
  status=0
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${corpora[@]}" >"$log" 2>&1 || status=$?
  # "stat::number_of_executed_units: N" and "Done N runs in S second(s)" close a clean run.
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [[ $status -ne 0 ]]; then
    failed=1
    tail -40 "$log"
    summary+=("$(printf '%-24s FAILED (status %d); input and log in %s' "$target" "$status" "$artifacts")")
    continue
  fi
  summary+=("$(printf '%-24s %12s executions in %4s s, %8s exec/s' "$target" "${runs:-?}" \
    "${took:-?}" "${rate:-?}")")
  if [[ ${FUZZ_MERGE:-0} == 1 && -d $committed ]]; then
    "$build/bin/$target" -merge=1 "$committed" "$scratch" >>"$log" 2>&1
  fi
done <"$list"

echo
printf '%s\n' "${summary[@]}"
exit $failed
