#!/usr/bin/env bash
# The fleet benchmark: fleets of 1, 16, 32 and 64 simulated devices (a 1 MiB main image, a 64 KiB
# channel image) updated by one `vexa-update-cli fleet` run each, --jobs equal to the fleet
# size, across a bridge in network namespaces (tests/e2e/fleet_netns.sh; root). Prints each
# fleet's wall time, its ratio to one device, and the peak memory of vexa-update-cli; the
# figures are printed, never asserted.
# Each fleet runs REPEATS times (default 3): the median wall time and the largest peak are shown.
# The simulated devices run on the same CPUs as the command line.
# Usage: [REPEATS=N] bench/fleet_bench.sh [BIN] [SIZES...]   (BIN defaults to build/bin)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
shift || true
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(1 16 32 64)
cli="$bin/vexa-update-cli"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/netns.sh"
source "$here/../tests/e2e/fleet_netns.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "fleet benchmark skipped: network namespaces need root"; exit 0
fi
for tool in ip /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "fleet benchmark: $tool is missing"; exit 1; }
done
largest=0
for n in "${sizes[@]}"; do ((n > largest)) && largest=$n; done

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
at_exit fleet_sims_stop
trap run_cleanups EXIT
fleet_up "$largest"
head -c $((1024 * 1024)) /dev/urandom >"$work/main.bin"
head -c $((64 * 1024)) /dev/urandom >"$work/chan.bin"

# One fleet: its wall time (the result event's wall_ms), exit status and peak memory in KiB.
run_fleet() {
  local n=$1
  fleet_devices_file "$work/devices.csv" "$n"
  rm -rf "$work/received"; mkdir "$work/received"
  fleet_sims_start "$work/devices.csv" "$work/received" "$work/sim"
  status=0
  (cd "$work" && timeout 600 ip netns exec "$FLEET_HOST_NS" /usr/bin/time -f %M -o memory.txt \
    "$cli" fleet --devices devices.csv --main main.bin --channel chan.bin \
    --local-ip 192.168.1.1 --jobs "$n" --json >"fleet-$n.out" 2>"fleet-$n.log") || status=$?
  fleet_sims_stop
  wall_ms=$(grep '"event":"result"' "$work/fleet-$n.out" | sed -E 's/.*"wall_ms":([0-9]+).*/\1/')
  done_units=$(grep '"event":"result"' "$work/fleet-$n.out" | sed -E 's/.*"done":([0-9]+).*/\1/')
  peak_kib=$(tail -n 1 "$work/memory.txt")
}

repeats=${REPEATS:-3}
echo "== fleet update: 1 MiB main image, 64 KiB channel image, --jobs = fleet size"
echo "   $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg); median of $repeats runs"
printf '%8s %10s %8s %12s %8s\n' devices "wall (s)" ratio "peak (MiB)" done
base=""
for n in "${sizes[@]}"; do
  walls=() peak=0 worst_done=$n failed=""
  for ((r = 0; r < repeats; r++)); do
    run_fleet "$n"
    if [[ -z $wall_ms ]]; then
      failed="exit $status"
      tail -n 5 "$work/fleet-$n.log"
      break
    fi
    walls+=("$wall_ms")
    ((peak_kib > peak)) && peak=$peak_kib
    ((done_units < worst_done)) && worst_done=$done_units
  done
  if [[ -n $failed ]]; then
    printf '%8s %10s %8s %12s %8s\n' "$n" "-" "-" "-" "$failed"
    continue
  fi
  wall_ms=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(((${#walls[@]} + 1) / 2))p")
  peak_kib=$peak done_units=$worst_done
  [[ -n $base ]] || base=$wall_ms
  awk -v n="$n" -v ms="$wall_ms" -v base="$base" -v kib="$peak_kib" -v units="$done_units/$n" \
    'BEGIN { printf "%8d %10.2f %8.2f %12.1f %8s\n", n, ms / 1000, ms / base, kib / 1024, units }'

done
