#!/usr/bin/env bash
# The utility's own system calls per exchange: one `vexa-update-cli program` run (four channel
# boards of a 1 MiB image, then a 1 MiB main image by TFTP) against vexa-sim on loopback, traced
# by strace -c -f (the command line alone, every thread; the simulator is not traced). Prints the
# calls of the run divided by its exchanges (a command and its reply, or a block and its ACK),
# in total and for the busiest calls; the figures are printed, never asserted. Without -v and
# --log, as a run is usually made.
# Usage: bench/syscalls_per_exchange.sh [BIN]   (BIN defaults to build/bin; root for ports 67/69)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
command -v strace >/dev/null || { echo "syscalls per exchange: strace is missing"; exit 1; }
if [[ $(id -u) -ne 0 ]]; then
  echo "syscalls per exchange skipped: the boot server's ports need root"; exit 0
fi
if ss -uln 2>/dev/null | grep -qE '[:.](67|69)\b'; then
  echo "syscalls per exchange skipped: UDP port 67 or 69 is taken"; exit 0
fi
size=$((1024 * 1024))
work=$(mktemp -d)
sim=""
cleanup() {
  [[ -n "$sim" ]] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
[[ -n ${KEEP_TRACE:-} ]] && trap 'cp "$work/strace.txt" "$KEEP_TRACE"; cleanup' EXIT
# The block of bench/ in tests/support/test_network.h (Suite::syscall_bench).
device_ip=127.0.194.200 local_ip=127.0.194.1 mac=02-00-00-00-00-C2
mkdir -p "$work/images" "$work/received"
head -c "$size" /dev/urandom >"$work/images/VEXAchan_bench.bin"
head -c "$size" /dev/urandom >"$work/images/VEXAmain_bench.bin"
taskset -c 0 "$bin/vexa-sim" --device-ip "$device_ip" --mac "$mac" --out "$work/received" 2>"$work/sim.log" &
sim=$!
for _ in $(seq 100); do grep -q ready "$work/sim.log" && break; sleep 0.1; done

run_update() {
  (cd "$work/images" && "$@" "$bin/vexa-update-cli" program --mac "$mac" --device-ip "$device_ip" \
    --local-ip "$local_ip" >"$work/cli.out" 2>&1) ||
    { echo "the update failed:"; tail -n 5 "$work/cli.out"; exit 1; }
}
run_update strace -f -c -o "$work/strace.txt"
# The same run untraced, pinned to one CPU with the simulator: the CPU time of the command line.
run_update taskset -c 0 /usr/bin/time -f "%U %S" -o "$work/cpu.txt"

chunks=$(((size + 59) / 60))
link_exchanges=$((4 * (chunks + 3) + 8))  # the boards' commands, and a few for the connection
blocks=$((size / 512 + 1))
exchanges=$((link_exchanges + blocks))
echo "== system calls of vexa-update-cli per exchange (strace -c -f, no -v)"
echo "   $link_exchanges command-link exchanges + $blocks TFTP blocks = $exchanges"
awk -v n="$exchanges" '
  $NF == "total" { total = $4; next }
  $1 ~ /^[0-9.]+$/ && NF >= 5 && $4 / n >= 0.01 { printf "   %-16s %8.3f\n", $NF, $4 / n }
  END { printf "   %-16s %8.3f\n", "all calls", total / n }' "$work/strace.txt"
awk -v n="$exchanges" '{ printf "   CPU time of the command line per exchange: %.2f us user, %.2f us system\n", \
  $1 * 1e6 / n, $2 * 1e6 / n }' "$work/cpu.txt"
