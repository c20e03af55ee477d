#!/usr/bin/env bash
# How much a fleet run writes into its --log file, without -v and with it: one
# `vexa-update-cli fleet --log` run each over the same simulated devices (17 by default) behind
# a bridge in network namespaces (tests/e2e/fleet_netns.sh; root). Prints the log's lines and
# bytes and the run's exit status; the figures are printed, never asserted.
# The images are those of the README's full update (a 250,000-byte main image, a 6,000-byte
# channel image), since the diagnostic lines grow with the datagrams sent.
# Usage: [MAIN_BYTES=N] [CHANNEL_BYTES=N] bench/fleet_log_size.sh [BIN] [UNITS]
#        (BIN defaults to build/bin)
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
units=${2:-17}
main_bytes=${MAIN_BYTES:-250000}
channel_bytes=${CHANNEL_BYTES:-6000}
cli="$bin/vexa-update-cli"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/netns.sh"
source "$here/../tests/e2e/fleet_netns.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "fleet log size skipped: network namespaces need root"; exit 0
fi

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
at_exit fleet_sims_stop
trap run_cleanups EXIT
fleet_up "$units"
head -c "$main_bytes" /dev/urandom >"$work/main.bin"
head -c "$channel_bytes" /dev/urandom >"$work/chan.bin"
# Without the simulator's faults column, which would add a warning line to each log.
fleet_devices_file "$work/devices.faults.csv" "$units"
cut -d, -f1-3 "$work/devices.faults.csv" >"$work/devices.csv"

# measure NAME OPTIONS...: one fleet run logging into NAME.log; prints its figures.
measure() {
  local name=$1 status=0
  shift
  rm -rf "$work/received"; mkdir "$work/received"
  fleet_sims_start "$work/devices.csv" "$work/received" "$work/sim-$name"
  (cd "$work" && timeout 600 ip netns exec "$FLEET_HOST_NS" "$cli" fleet "$@" \
    --devices devices.csv --main main.bin --channel chan.bin --local-ip 192.168.1.1 \
    --jobs "$units" --log "$name.log" >/dev/null 2>&1) || status=$?
  fleet_sims_stop
  printf '%-10s %10s %12s %6s\n' "$name" "$(wc -l <"$work/$name.log")" \
    "$(wc -c <"$work/$name.log")" "$status"
}

echo "== fleet --log size: $units units, main image $main_bytes bytes, channel image" \
  "$channel_bytes bytes, --jobs $units"
printf '%-10s %10s %12s %6s\n' run lines bytes exit
measure quiet
measure verbose -v
