#!/usr/bin/env bash
# The Windows build's tests under Wine: its unit and loopback test programs through CTest (Wine
# is the build's CMAKE_CROSSCOMPILING_EMULATOR), then vexa-update-cli.exe and the dialog
# vexa-update.exe updating the Linux vexa-sim across two network namespaces.
# Usage: run-wine-tests.sh WINDOWS_BUILD_DIR LINUX_BIN_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
linux_bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine.sh"
wine_require

prefix="$build/wine-prefix"
wine_prefix_ready "$prefix"
export WINEPREFIX=$prefix

# Under Wine a UDP socket bound to one address is bound to 0.0.0.0 on that address's interface,
# so a datagram from a socket bound to 127.0.31.200 leaves from 127.0.0.1 (Windows itself sends
# it from 127.0.31.200), and of the simulated device's two sockets on the trigger port (one on
# its block's broadcast address, one on 0.0.0.0) only one gets a datagram sent on loopback. The
# loopback tests whose device answers from its own 127.x address or takes a boot trigger cannot
# pass there; they carry the label own_address (tests/loopback/CMakeLists.txt) and are left out.
# What they cover runs across the namespaces below instead, against a Linux device on a real
# link.

# One server and its services for the whole run, up before the first test: otherwise each test
# program waits for Wine's background programs to start. A server left by an earlier run of
# this prefix is ended first.
wine_stop "$prefix"
trap 'wine_stop "$prefix"' EXIT
"$WINESERVER" -p
timeout 120 "$WINE64" wineboot >/dev/null 2>&1 || true
start=$SECONDS
# One test at a time: since every bound address becomes 0.0.0.0, two simulated devices of
# different blocks would want the same port.
ctest --test-dir "$build" --output-on-failure -j 1 --timeout 300 -LE own_address
echo "Windows unit and loopback tests under Wine: $((SECONDS - start)) s"
wine_stop "$prefix"
trap - EXIT

# The Windows programs against the Linux simulator: the command line, then the dialog. 77: no
# namespaces here (not root), or no Xvfb; said by the test itself.
run_e2e() {
  local name=$1 script=$2 start=$SECONDS status=0
  bash "$here/$script" "$build/bin" "$linux_bin" "$prefix" || status=$?
  echo "$name against the Linux simulator: $((SECONDS - start)) s"
  [[ $status -eq 0 || $status -eq 77 ]]
}
run_e2e "Windows command line" windows_cli_e2e_test.sh
run_e2e "Windows dialog" dialog_e2e_test.sh
