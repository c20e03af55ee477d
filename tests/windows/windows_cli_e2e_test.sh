#!/usr/bin/env bash
# vexa-update-cli.exe under Wine in the host namespace programs the Linux vexa-sim in the device
# namespace: the Winsock command link, channel download and boot server on a real link with real
# broadcasts, image files with names outside ASCII found by the start-up scan, five images
# compared byte for byte. Then the other way round: the Linux vexa-update-cli programs
# vexa-sim.exe under Wine (its trigger by directed broadcast, its BOOTP request by limited
# broadcast from its own address).
# Usage: windows_cli_e2e_test.sh WINDOWS_BIN_DIR LINUX_BIN_DIR PREPARED_WINE_PREFIX
set -euo pipefail
windows_bin=$(cd "$1" && pwd)
linux_bin=$(cd "$2" && pwd)
prepared=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine.sh"
source "$here/../e2e/netns.sh"
wine_require
netns_test_begin

# The Wine server opens the program's sockets in the namespace it was started in, so each
# namespace has a prefix of its own (hard links: no copying), whose server starts inside it and
# is ended before the namespaces go.
prefix="$work/wine-host"
cp -al "$prepared" "$prefix"
at_exit "wine_stop '$prefix'"
device_prefix="$work/wine-device"
cp -al "$prepared" "$device_prefix"
at_exit "wine_stop '$device_prefix'"

head -c 6000 /dev/urandom >"$work/VEXAchan_Prüfstand.bin"
head -c 250000 /dev/urandom >"$work/VEXAmain_Größe.bin"

# The five images the device received, each equal to its source.
same_images() {
  for board in 1 2 3 4; do
    cmp "$work/VEXAchan_Prüfstand.bin" "$work/received/channel$board.bin" || fail "channel $board"
  done
  cmp "$work/VEXAmain_Größe.bin" "$work/received/main.bin" || fail "main board"
}

vexa_sim=$linux_bin/vexa-sim start_sim

status=0
(cd "$work" && WINEPREFIX=$prefix timeout 600 ip netns exec "$HOST_NS" "$WINE64" \
  "$windows_bin/vexa-update-cli.exe" program --mac 12:34:56:78:9A:BC) >"$work/cli.out" \
  2>"$work/cli.log" || status=$?
[[ $status -eq 0 ]] || fail "vexa-update-cli.exe program exited $status"
same_images
grep -q "boot trigger from 192.168.1.1" "$work/sim.log" || fail "no trigger from the host"
# Windows ends the lines of text output with CR LF.
tr -d '\r' <"$work/cli.out" >"$work/cli.txt"
grep -qx "Program: Code Download Successful" "$work/cli.txt" || fail "no closing box"
grep -qx "program: all five boards programmed" "$work/cli.txt" || fail "no result"
[[ ! -s "$work/cli.log" ]] || fail "diagnostics shown without -v"
stop_sim

rm -rf "$work/received"
mkdir "$work/received"
WINEPREFIX=$device_prefix ip netns exec "$DEVICE_NS" "$WINE64" "$windows_bin/vexa-sim.exe" \
  --device-ip 192.168.1.200 --mac 12-34-56-78-9A-BC --out "$work/received" \
  2>"$work/windows-sim.log" &
wait_for_line "$work/windows-sim.log" "ready" 60
status=0
(cd "$work" && timeout 300 ip netns exec "$HOST_NS" "$linux_bin/vexa-update-cli" program \
  --mac 12-34-56-78-9A-BC) >"$work/linux-cli.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "vexa-update-cli against vexa-sim.exe exited $status"
same_images
grep -q "BOOTP reply from 192.168.1.1:67" "$work/windows-sim.log" || fail "no BOOTP reply"
echo PASS
