#!/usr/bin/env bash
# vexa-update-cli recover against vexa-sim across two network namespaces: a board whose boot
# loader asks is served the whole image with no command link opened (plain and --json), a MAC
# that never asks ends after --wait with the MAC box and its reason, --listen lists no chatter
# that is no boot loader's, --devices serves the board that asks and records the one that never
# does, a board reading from another address than --device-ip ends the run at --wait with that
# address named, `connect` and `program` that find no device hear a board in its boot loader
# asking and name it with the `recover` command that serves it (run word for word from another
# folder, it does), and contradicting options are usage errors.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
head -c 250000 /dev/urandom >"$work/VEXAmain.bin"
typed=12-34-56-78-9A-BC
real_work=$(cd "$work" && pwd -P)  # as the programs find their working folder

sim_mac=$typed

# recover NAME [options]: one run as the operator starts it; its exit status in $status.
recover() {
  local name=$1
  shift
  status=0
  (cd "$work" && in_host "$cli" recover "$@") >"$work/$name.out" 2>"$work/$name.log" || status=$?
}

# Served, piped: the main board's lines and the success box; nothing of the channel boards.
start_sim
recover plain --mac "$typed"
[[ $status -eq 0 ]] || fail "plain: exit $status"
cmp "$work/VEXAmain.bin" "$work/received/main.bin" || fail "plain: main image"
grep -q "Code Download Successful" "$work/plain.out" || fail "plain: no success box"
! grep -q "CHANNEL" "$work/plain.out" || fail "plain: a channel board was shown"
! grep -q "connect request" "$work/sim.log" || fail "plain: the command link was used"
stop_sim

# Served, JSON: the result names the image by size and SHA-256.
start_sim
recover json --mac "$typed" --json
[[ $status -eq 0 ]] || fail "json: exit $status"
tail -n 1 "$work/json.out" >"$work/result.out"
sum=$(sha256sum "$work/VEXAmain.bin" | cut -d' ' -f1)
grep -qF '"command":"recover"' "$work/result.out" || fail "json: command"
grep -qF '"main":0,"main_bytes":250000,"main_sha256":"'"$sum"'"' "$work/result.out" ||
  fail "json: image fields"
grep -qF '"ok":true' "$work/result.out" || fail "json: not ok"
stop_sim

# A MAC nobody has: the wait ends, the box, exit 1 and the reason.
start_sim
recover nobody --mac 02-00-00-00-00-09 --wait 1 --json
[[ $status -eq 1 ]] || fail "nobody: exit $status"
tail -n 1 "$work/nobody.out" >"$work/result.out"
grep -qF '"main":5,' "$work/result.out" || fail "nobody: not result 5"
grep -qF '"reason":"no BOOTP request came from MAC 02-00-00-00-00-09 within 1 s' \
  "$work/result.out" || fail "nobody: no reason"
grep -qF 'Check the MAC Address of the device!' "$work/nobody.out" || fail "nobody: no box"
stop_sim

# A devices file: the board that asks is served, the one that never asks is not finished.
printf 'mac,device_ip,name\n%s,192.168.1.200,asks\n02-00-00-00-00-0A,192.168.1.201,silent\n' \
  "$typed" >"$work/devices.csv"
start_sim
recover devices --devices "$work/devices.csv" --main "$work/VEXAmain.bin" --wait 2 --json
[[ $status -eq 1 ]] || fail "--devices: exit $status"
cmp "$work/VEXAmain.bin" "$work/received/main.bin" || fail "--devices: main image"
grep '"event":"unit"' "$work/devices.out" | grep '"name":"asks"' | grep -qF '"outcome":"done"' ||
  fail "--devices: the asking board's record"
grep '"event":"unit"' "$work/devices.out" | grep '"name":"silent"' |
  grep -qF '"reason":"no request from its boot loader"' || fail "--devices: the silent board's record"
tail -n 1 "$work/devices.out" | grep -qF '"units":2,"done":1,"failed":0,"not_finished":1' ||
  fail "--devices: result"
stop_sim

# A board in its boot loader at .201, recovered as if it were at .200: it takes the BOOTP reply
# and asks to read from its own address, which is never served. It asks by BOOTP every 0.5 s
# all along; the run still ends at its --wait, result 6, naming the address it read from.
device_if=$(ip -n "$DEVICE_NS" -o link show type veth | awk -F'[ :@]+' '{print $2}')
ip -n "$DEVICE_NS" addr add 192.168.1.201/24 dev "$device_if"
sim_ip=192.168.1.201 start_sim --in-boot-loader --bootp-interval 0.5
status=0
(cd "$work" && timeout 60 ip netns exec "$HOST_NS" "$cli" recover --mac "$typed" --wait 3 --json \
  -v) >"$work/elsewhere.out" 2>"$work/elsewhere.log" || status=$?
[[ $status -eq 1 ]] || fail "elsewhere: exit $status"
grep -q "BOOTP reply from" "$work/sim.log" || fail "elsewhere: the BOOTP request was not answered"
grep -q "read request from 192.168.1.201 ignored: is --device-ip right?" "$work/elsewhere.log" ||
  fail "elsewhere: no diagnostic naming the address"
tail -n 1 "$work/elsewhere.out" >"$work/result.out"
grep -qF '"main":6,' "$work/result.out" || fail "elsewhere: not result 6"
grep -qF '"reason":"read request from 192.168.1.201 ignored: is --device-ip right?; ' \
  "$work/result.out" || fail "elsewhere: the reason does not name the address"
[[ ! -e "$work/received/main.bin" ]] || fail "elsewhere: an image was kept"
stop_sim

# The same board, looked for at .200 (the default): connect and program get no answer on the
# command link, listen as the doctor does, and name the boot loader asking from .201 with the
# whole `recover` command; the program run's, run word for word from another folder, serves the
# board the image that run read.
sim_ip=192.168.1.201 start_sim --in-boot-loader --bootp-interval 0.5
wait_for_line "$work/sim.log" "asking by BOOTP" || fail "asking: the board does not ask"
status=0
(cd "$work" && in_host "$cli" connect) >"$work/asking-connect.out" 2>"$work/asking-connect.log" ||
  status=$?
[[ $status -eq 1 ]] || fail "asking, connect: exit $status"
asking="a boot loader with MAC $typed is asking for its image from 192.168.1.201: a main board left without a complete image; run"
grep -qxF "reason: $asking \`vexa-update-cli recover --mac $typed --main $real_work/VEXAmain.bin --device-ip 192.168.1.201 --local-ip 192.168.1.1\`" \
  "$work/asking-connect.out" || fail "asking, connect: the boot loader is not named"
mkdir "$work/fw"
head -c 300000 /dev/urandom >"$work/fw/VEXAmain_2.bin"
status=0
(cd "$work" && in_host "$cli" program --mac "$typed" --main fw/VEXAmain_2.bin --json) \
  >"$work/asking-program.out" 2>"$work/asking-program.log" || status=$?
[[ $status -eq 1 ]] || fail "asking, program: exit $status"
[[ ! -e "$work/received/main.bin" ]] || fail "asking, program: the board was served"
hint=$(jq -r 'select(.event=="result") | .reason' "$work/asking-program.out" |
  sed -n "s/^$asking \`\(.*\)\`\$/\1/p")
[[ $hint == "vexa-update-cli recover --mac $typed --main $real_work/fw/VEXAmain_2.bin --device-ip 192.168.1.201 --local-ip 192.168.1.1" ]] ||
  fail "asking, program: the hint is '$hint'"
status=0
(cd / && timeout 60 ip netns exec "$HOST_NS" env PATH="$bin:$PATH" bash -c "$hint") \
  >"$work/asking-hint.out" 2>"$work/asking-hint.log" || status=$?
[[ $status -eq 0 ]] || fail "asking: the hint exited $status"
[[ $(sha256sum <"$work/received/main.bin") == $(sha256sum <"$work/fw/VEXAmain_2.bin") ]] ||
  fail "asking: the hint did not serve the run's image"
stop_sim

# Listening among DHCP-like chatter that is no boot loader's: nothing listed, nothing answered.
ip netns exec "$DEVICE_NS" "$bin/vexa_bootp_chatter" 255.255.255.255 67 >"$work/chatter.log" &
chatter=$!
at_exit "kill $chatter"
wait_for_line "$work/chatter.log" "chattering"
recover listen --listen --wait 1 --json
[[ $status -eq 0 ]] || fail "--listen: exit $status"
tail -n 1 "$work/listen.out" | grep -qF '"listened":true,"boot_loaders":[],' || fail "--listen: result"
kill "$chatter"

# Usage errors: nothing is sent.
recover no-mac
[[ $status -eq 2 ]] || fail "no --mac: exit $status"
grep -q -- "--mac is needed" "$work/no-mac.log" "$work/no-mac.out" || fail "no --mac: wording"
recover listen-mac --listen --mac "$typed"
[[ $status -eq 2 ]] || fail "--listen --mac: exit $status"
recover devices-mac --devices "$work/devices.csv" --mac "$typed"
[[ $status -eq 2 ]] || fail "--devices --mac: exit $status"
recover devices-missing --devices "$work/missing.csv"
[[ $status -eq 2 ]] || fail "--devices missing.csv: exit $status"
recover bad-wait --mac "$typed" --wait 0
[[ $status -eq 2 ]] || fail "--wait 0: exit $status"
echo PASS
