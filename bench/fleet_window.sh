#!/usr/bin/env bash
# The fleet window against simulated devices across a bridge in network namespaces
# (tests/e2e/fleet_netns.sh; root), driven through one run by vexa_fleet_window_driver under
# Xvfb, the desktop's own fonts and style.
#   screenshot PNG   eight units, the third refusing channel board 3: the picture of the window
#                    once every unit has ended (the README's docs/fleet-window-failed.png)
#   cpu [N]          N units (default 16), --jobs N: the CPU time (user and system seconds) of
#                    the window's process against `vexa-update-cli fleet` for the same run, so
#                    the cost of the window's redraws shows; printed, never asserted
# Usage: bench/fleet_window.sh [BIN] screenshot PNG | cpu [N]   (BIN defaults to build/bin)
set -euo pipefail
bin=build/bin
if [[ $# -gt 0 && -d $1 ]]; then bin=$1; shift; fi
bin=$(cd "$bin" && pwd)
mode=${1:?"usage: $0 [BIN] screenshot PNG | cpu [N]"}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/netns.sh"
source "$here/../tests/e2e/fleet_netns.sh"
if [[ $(id -u) -ne 0 ]]; then
  echo "fleet window: network namespaces need root"; exit 1
fi
for tool in ip xvfb-run /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "fleet window: $tool is missing"; exit 1; }
done

work=$(mktemp -d)
at_exit 'rm -rf "$work"'
at_exit fleet_sims_stop
trap run_cleanups EXIT

# devices COUNT [FAULTS...]: the devices file with the images as columns, so the window and the
# command line take the same file as it is.
devices() {
  fleet_devices_file "$work/sim.csv" "$@"
  { echo "name,mac,device_ip,main,channel"
    tail -n +2 "$work/sim.csv" | cut -d, -f1-3 | sed 's/$/,main.bin,chan.bin/'
  } >"$work/devices.csv"
  rm -rf "$work/received" "$work"/*.csv.[0-9]*; mkdir "$work/received"
  fleet_sims_start "$work/sim.csv" "$work/received" "$work/sim"
}

# The window under a virtual screen in the host's namespace; the arguments after the driver's.
window() {
  (cd "$work" && timeout 600 ip netns exec "$FLEET_HOST_NS" \
    xvfb-run -a -s '-screen 0 1280x800x24' "$@")
}

case $mode in
  screenshot)
    png=$(realpath -m "${2:?"usage: $0 [BIN] screenshot PNG"}")
    fleet_up 8
    head -c $((256 * 1024)) /dev/urandom >"$work/main.bin"
    head -c $((16 * 1024)) /dev/urandom >"$work/chan.bin"
    devices 8 "3:--refuse 2:start:3"
    window "$bin/vexa_fleet_window_driver" devices.csv 192.168.1.1 4 "$png"
    echo "fleet window: $png"
    ;;
  cpu)
    n=${2:-16}
    fleet_up "$n"
    head -c $((1024 * 1024)) /dev/urandom >"$work/main.bin"
    head -c $((64 * 1024)) /dev/urandom >"$work/chan.bin"
    echo "== CPU time of one fleet run of $n units (--jobs $n, 1 MiB main image), user and system"
    devices "$n"
    window /usr/bin/time -f '%U %S' -o "$work/window.time" \
      "$bin/vexa_fleet_window_driver" devices.csv 192.168.1.1 "$n"
    fleet_sims_stop
    devices "$n"
    (cd "$work" && timeout 600 ip netns exec "$FLEET_HOST_NS" /usr/bin/time -f '%U %S' \
      -o "$work/cli.time" "$bin/vexa-update-cli" fleet --devices devices.csv \
      --local-ip 192.168.1.1 --jobs "$n" >"$work/cli.out" 2>&1) || true
    tail -n 1 "$work/cli.out"
    printf '%-28s %8s %8s\n' "" "user (s)" "sys (s)"
    read -r user sys <"$work/window.time"
    printf '%-28s %8s %8s\n' "fleet window (its driver)" "$user" "$sys"
    read -r user sys <"$work/cli.time"
    printf '%-28s %8s %8s\n' "vexa-update-cli fleet" "$user" "$sys"
    ;;
  *)
    echo "usage: $0 [BIN] screenshot PNG | cpu [N]"; exit 2
    ;;
esac
