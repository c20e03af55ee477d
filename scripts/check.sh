#!/usr/bin/env bash
# `make check` after its format check: every build and every suite, arranged so that the two
# cores of a small machine are never idle while one part waits. The packages that only the tests
# and the other builds need are installed while the normal build compiles, and each test suite
# runs while the next builds compile beside it at the lowest priority, so the suite's tests get
# the processor first and their time limits hold. Two suites never run at once: they share the
# loopback addresses and the names of their network namespaces.
#
#   foreground:  build/          suite of build/     suite of build-asan/    fuzz smoke, Wine
#   beside:      other packages  build-asan/         Windows and fuzz builds
#
# A stage ends when both of its sides have; either failing fails the check, a build beside with
# the end of its log (the whole log stays in LOGS).
# Usage: MAKE=make check.sh LOGS   (from the Makefile, whose variables reach the makes started
# here through MAKEFLAGS)
set -euo pipefail
cd "$(dirname "$0")/.."
make=${MAKE:-make}
logs=$1
mkdir -p "$logs"

declare -A beside_pids=()
# beside NAME NICENESS COMMAND...: COMMAND in the background, in a process group of its own, its
# output in LOGS/NAME.log.
beside() {
  local name=$1 niceness=$2
  shift 2
  echo "== $name: started beside at $SECONDS s, its output in $logs/$name.log"
  setsid nice -n "$niceness" "$@" >"$logs/$name.log" 2>&1 &
  beside_pids[$name]=$!
}
# joined NAME: waits for NAME to end; fails the check with the end of its log when NAME failed.
joined() {
  local name=$1 status=0
  wait "${beside_pids[$name]}" || status=$?
  unset "beside_pids[$name]"
  if ((status != 0)); then
    tail -n 60 "$logs/$name.log"
    echo "check: $name failed (exit $status); its whole output is in $logs/$name.log" >&2
    exit 1
  fi
  echo "== $name: done at $SECONDS s"
}
# What is still running beside when the check fails is stopped with it.
stop_beside() {
  local pid
  for pid in "${beside_pids[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
}
trap stop_beside EXIT

bash scripts/install-deps.sh --build
beside packages 0 bash scripts/install-deps.sh
"$make" build SKIP_DEPS=1
joined packages

beside build-asan 19 "$make" build-asan
"$make" test
joined build-asan

beside windows-and-fuzz-builds 19 "$make" windows build-fuzz
"$make" test-asan
joined windows-and-fuzz-builds

"$make" fuzz-smoke test-windows
echo "== check: passed in $SECONDS s"
