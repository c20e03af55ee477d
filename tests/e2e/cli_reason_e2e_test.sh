#!/usr/bin/env bash
# The reason behind a failure, against vexa-sim across two network namespaces. The boxes are the
# ones the operator has always read, no more and no fewer; the reason comes after them, as a
# "reason:" line and as the JSON result's "reason":
#   - the device's boot loader asks under another MAC than the one typed (--bootp-mac): the box
#     still says "Check the MAC Address of the device!", the reason names the MAC that asked;
#   - the device stops answering on the command link at channel board 1: the reason says so;
#   - one frame to channel board 1 is lost: the reason names the command that timed out;
#   - the boot loader takes the BOOTP reply and never reads the image: the reason says the main
#     board waits in its boot loader, and how to recover it;
#   - a board at 192.168.1.201 loses its power mid-transfer of an image from another folder (whose
#     name holds a space and a quote), the working folder holding another VEXAmain.bin: the
#     printed `recover` command, run word for word, serves that board the run's image.
#   - nothing answers at 192.168.1.250: `connect` and `program` give the doctor's whole command
#     for that address, which runs as it is printed.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
head -c 3000 /dev/urandom >"$work/VEXAchan.bin"
head -c 20000 /dev/urandom >"$work/VEXAmain.bin"
typed=12-34-56-78-9A-BC
real_work=$(cd "$work" && pwd -P)  # as the programs find their working folder

sim_mac=$typed  # start_sim's device answers to the typed MAC's trigger
# The last reason of a run that programmed some boards: the command that redoes the others.
redo() {
  local images="--channel $real_work/VEXAchan.bin"
  [[ $1 == main ]] && images="--main $real_work/VEXAmain.bin --boot-timeout 2"
  echo "redo only the boards that failed: run \`vexa-update-cli program --boards $1 --mac $typed --device-ip 192.168.1.200 --local-ip 192.168.1.1 $images\`"
}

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

# Nothing at the address: the box and the summary as they were, and between them the doctor's
# command with the run's addresses (and MAC), which runs as it is printed.
dead_doctor="vexa-update-cli doctor --device-ip 192.168.1.250 --local-ip 192.168.1.1"
status=0
(cd "$work" && in_host "$cli" connect --device-ip 192.168.1.250) >"$work/dead-connect.out" \
  2>"$work/dead-connect.log" || status=$?
[[ $status -eq 1 ]] || fail "dead address, connect: exit $status"
printf '%s\n' "Device Status: ERR_PGM00 : No Device Found" \
  "reason: nothing answered at 192.168.1.250; run \`$dead_doctor\` to check the network" \
  "connect: no device at 192.168.1.250" | cmp - "$work/dead-connect.out" ||
  fail "dead address, connect: plain lines"
program dead-program --device-ip 192.168.1.250 --json
[[ $status -eq 1 ]] || fail "dead address, program: exit $status"
tail -n 1 "$work/dead-program.out" >"$work/result.out"
grep -qF '"connected":false,' "$work/result.out" || fail "dead address, program: connected"
grep -qF '"reason":"nothing answered at 192.168.1.250; run `vexa-update-cli doctor --mac 12-34-56-78-9A-BC --device-ip 192.168.1.250 --local-ip 192.168.1.1` to check the network","ok":false' \
  "$work/result.out" || fail "dead address, program: no reason in the result"
hint=$(sed -n 's/^reason: nothing answered at 192.168.1.250; run `\(.*\)` to check the network$/\1/p' \
  "$work/dead-connect.out")
status=0
(cd / && timeout 60 ip netns exec "$HOST_NS" env PATH="$bin:$PATH" bash -c "$hint") \
  >"$work/dead-doctor.out" 2>"$work/dead-doctor.log" || status=$?
[[ $status -eq 1 ]] || fail "the doctor's hint exited $status"
grep -q '^fail  *device: no answer from 192.168.1.250 on UDP port 10' "$work/dead-doctor.out" ||
  fail "the doctor's hint did not look for the device"

# Another MAC asked: the one box, unchanged, and the reason naming both MACs.
start_sim --bootp-mac 02-00-00-00-00-07
program wrong-mac --json
[[ $status -eq 1 ]] || fail "wrong MAC: exit $status"
[[ "$(error_boxes "$work/wrong-mac.out")" == "Error|Check the MAC Address of the device!" ]] ||
  fail "wrong MAC: the boxes changed"
tail -n 1 "$work/wrong-mac.out" >"$work/result.out"
grep -qF '"main":5,' "$work/result.out" || fail "wrong MAC: main board not result 5"
grep -qF "\"reason\":\"no BOOTP request came from MAC 12-34-56-78-9A-BC; a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?; $(redo main)\"" \
  "$work/result.out" || fail "wrong MAC: no reason in the result"
stop_sim

# The same piped: the reason lines come after the box and the board's status, before the
# summary.
start_sim --bootp-mac 02-00-00-00-00-07
program wrong-mac-plain
[[ $status -eq 1 ]] || fail "wrong MAC, plain: exit $status"
tail -n 6 "$work/wrong-mac-plain.out" >"$work/tail.out"
printf '%s\n' "Error: Check the MAC Address of the device!" "MAIN: ERROR" \
  "reason: no BOOTP request came from MAC 12-34-56-78-9A-BC" \
  "reason: a boot loader with MAC 02-00-00-00-00-07 asked: is the MAC right?" \
  "reason: $(redo main)" \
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
grep -qF "\"reason\":\"the device stopped answering on the command link from channel board 1 on; $(redo 1,2,3,4)\"" \
  "$work/result.out" || fail "silent link: no reason in the result"
cmp "$work/VEXAmain.bin" "$work/received/main.bin" || fail "silent link: main image"
stop_sim

# One frame lost: the 10th the device receives, channel board 1's data command 7 (after the
# connect request, the start and size commands and data commands 1 to 6). That board times out;
# the others are programmed; the reason names the command and says the host's link stayed up.
start_sim --lose-link-frame 10
program lost-frame --json
[[ $status -eq 1 ]] || fail "lost frame: exit $status"
tail -n 1 "$work/lost-frame.out" >"$work/result.out"
grep -qF '"channels":[10,0,0,0],"main":0' "$work/result.out" || fail "lost frame: results"
grep -qF '"reason":"channel board 1 timed out waiting for the reply to data command 7 of 50, after 8 replies; this host'"'"'s link stayed up; redo only the boards that failed: run `vexa-update-cli program --boards 1 ' \
  "$work/result.out" || fail "lost frame: no reason in the result"
stop_sim

# The boot loader took its address and never asked for the image: the main board waits in its
# boot loader with no firmware, and the reason says how to recover it.
start_sim --silent-after-bootp
program in-boot-loader --json
[[ $status -eq 1 ]] || fail "in boot loader: exit $status"
[[ "$(error_boxes "$work/in-boot-loader.out")" == 'Error|The main board stopped answering.\n' ]] ||
  fail "in boot loader: the boxes changed"
tail -n 1 "$work/in-boot-loader.out" >"$work/result.out"
grep -qF "\"reason\":\"the main board is in its boot loader without a complete image; run \`vexa-update-cli recover --mac 12-34-56-78-9A-BC --main $real_work/VEXAmain.bin --device-ip 192.168.1.200 --local-ip 192.168.1.1\`\"" \
  "$work/result.out" || fail "in boot loader: no reason in the result"
stop_sim

# The power fails at block 100 of an image from another folder, on a board at .201; it comes back
# in its boot loader after 4 s, past the 2 s the boot gives a silent board. The hint is taken from
# the output as printed and run by the shell from the working folder, whose own VEXAmain.bin is
# not the run's.
device_if=$(ip -n "$DEVICE_NS" -o link show type veth | awk -F'[ :@]+' '{print $2}')
ip -n "$DEVICE_NS" addr add 192.168.1.201/24 dev "$device_if"
big_dir="$work/big image's folder"
mkdir "$big_dir"
head -c 400000 /dev/urandom >"$big_dir/VEXAmain_big.bin"
sim_ip=192.168.1.201 start_sim --power-cut-at-block 100 --power-back-after 4 --bootp-interval 0.5
program cut-short --device-ip 192.168.1.201 --main "$big_dir/VEXAmain_big.bin"
[[ $status -eq 1 ]] || fail "cut short: exit $status"
grep -q "power cut at block 100" "$work/sim.log" || fail "cut short: no power cut"
hint=$(sed -n 's/^reason: the main board is in its boot loader without a complete image; run `\(.*\)`$/\1/p' \
  "$work/cut-short.out")
[[ $hint == "vexa-update-cli recover --mac $typed --main '$real_work/big image'\\''s folder/VEXAmain_big.bin' --device-ip 192.168.1.201 --local-ip 192.168.1.1" ]] ||
  fail "cut short: the hint is '$hint'"
wait_for_line "$work/sim.log" "back in the boot loader" 15 || fail "cut short: the board did not come back"
status=0
(cd "$work" && timeout 60 ip netns exec "$HOST_NS" env PATH="$bin:$PATH" bash -c "$hint") \
  >"$work/hint.out" 2>"$work/hint.log" || status=$?
[[ $status -eq 0 ]] || fail "the hint exited $status"
[[ $(sha256sum <"$work/received/main.bin") == $(sha256sum <"$big_dir/VEXAmain_big.bin") ]] ||
  fail "the hint did not serve the run's image"
stop_sim
echo PASS
