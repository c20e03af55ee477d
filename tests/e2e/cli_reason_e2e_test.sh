#!/usr/bin/env bash
# The reason behind a failure, against vexa-sim across two network namespaces. The boxes are the
# ones the operator has always read, no more and no fewer; the reason comes after them, as a
# "reason:" line and as the JSON result's "reason":
#   - the device's boot loader asks under another MAC than the one typed (--bootp-mac): the box
#     still says "Check the MAC Address of the device!", the reason names the MAC that asked;
#   - the device stops answering on the command link at channel board 1: the reason says so;
#   - the boot loader takes the BOOTP reply and never reads the image: the reason says the main
#     board waits in its boot loader, and how to recover it.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
head -c 3000 /dev/urandom >"$work/VEXAchan.bin"
head -c 20000 /dev/urandom >"$work/VEXAmain.bin"
typed=12-34-56-78-9A-BC

sim_mac=$typed  # start_sim's device answers to the typed MAC's trigger

# program NAME [options]: one run as the operator starts it; its exit status in $status.
program() {
  local name=$1
  shift
  status=0
  (cd "$work" && in_host "$cli" program --mac "$typed" --boot-timeout 2 "$@") \
    >"$work/$name.out" 2>"$work/$name.log" || status=$?
}

# The error boxes of a JSON run, one per line as "caption|text".
error_boxes() {
  grep '"event":"message"' "$1" | grep '"icon":"error"' |
    sed -E 's/.*"caption":"([^"]*)","text":"([^"]*)".*/\1|\2/'
}

# Another MAC asked: the one box, unchanged, and the reason naming both MACs.
start_sim --bootp-mac 02-00-00-00-00-07
program wrong-mac --json
[[ $status -eq 1 ]] || fail "wrong MAC: exit $status"
[[ "$(error_boxes "$work/wrong-mac.out")" == "Error|Check the MAC Address of the device!" ]] ||
  fail "wrong MAC: the boxes changed"
tail -n 1 "$work/wrong-mac.out" >"$work/result.out"
grep -qF '"main":5,' "$work/result.out" || fail "wrong MAC: main board not result 5"
grep -qF '"reason":"no BOOTP request came from MAC 12-34-56-78-9A-BC; a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?"' \
  "$work/result.out" || fail "wrong MAC: no reason in the result"
stop_sim

# The same piped: the reason lines come after the box and the board's status, before the
# summary.
start_sim --bootp-mac 02-00-00-00-00-07
program wrong-mac-plain
[[ $status -eq 1 ]] || fail "wrong MAC, plain: exit $status"
tail -n 5 "$work/wrong-mac-plain.out" >"$work/tail.out"
printf '%s\n' "Error: Check the MAC Address of the device!" "MAIN: ERROR" \
  "reason: no BOOTP request came from MAC 12-34-56-78-9A-BC" \
  "reason: a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?" \
  "program: not every board was programmed" | cmp - "$work/tail.out" || fail "wrong MAC: plain lines"
stop_sim

# Silent on the command link from channel board 1 on (each board's start command goes
# unanswered): four board time-outs, the main board still booted, and the reason.
start_sim --silent-from '*:start'
program silent --json
[[ $status -eq 1 ]] || fail "silent link: exit $status"
[[ -z "$(error_boxes "$work/silent.out")" ]] || fail "silent link: an error box"
tail -n 1 "$work/silent.out" >"$work/result.out"
grep -qF '"channels":[10,10,10,10],"main":0' "$work/result.out" || fail "silent link: results"
grep -qF '"reason":"the device stopped answering on the command link from channel board 1 on"' \
  "$work/result.out" || fail "silent link: no reason in the result"
cmp "$work/VEXAmain.bin" "$work/received/main.bin" || fail "silent link: main image"
stop_sim

# The boot loader took its address and never asked for the image: the main board waits in its
# boot loader with no firmware, and the reason says how to recover it.
start_sim --silent-after-bootp
program in-boot-loader --json
[[ $status -eq 1 ]] || fail "in boot loader: exit $status"
[[ "$(error_boxes "$work/in-boot-loader.out")" == 'Error|The main board stopped answering.\n' ]] ||
  fail "in boot loader: the boxes changed"
tail -n 1 "$work/in-boot-loader.out" >"$work/result.out"
grep -qF '"reason":"the main board is in its boot loader without a complete image; run `vexa-update-cli recover --mac 12-34-56-78-9A-BC`"' \
  "$work/result.out" || fail "in boot loader: no reason in the result"
stop_sim
echo PASS
