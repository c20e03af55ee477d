#!/usr/bin/env bash
# vexa-update-cli program --json in the host namespace against vexa-sim in the device namespace:
# all five boards programmed, the images the simulator received equal to the files byte for
# byte; then with the 4th chunk of channel board 3 refused with code 3: "ERR_DNLD103" in that
# board's label, the run goes on, and the exit status is 1.
set -euo pipefail
bin=$1
source "$(dirname "$0")/netns.sh"
netns_test_begin
mac=12-34-56-78-9A-BC
head -c 3000 /dev/urandom >"$work/VEXAchan.bin"
head -c 120000 /dev/urandom >"$work/VEXAmain.bin"

program() {
  status=0
  in_host "$bin/vexa-update-cli" program --json --mac "$mac" --device-ip 192.168.1.200 \
    --local-ip 192.168.1.1 --main "$work/VEXAmain.bin" --channel "$work/VEXAchan.bin" \
    >"$work/events.json" 2>"$work/cli.log" || status=$?
}

start_sim
program
if [[ $status -ne 0 ]]; then
  echo "expected exit 0, got $status"; cat "$work/events.json" "$work/cli.log" "$work/sim.log"; exit 1
fi
for board in 1 2 3 4; do cmp "$work/VEXAchan.bin" "$work/received/channel$board.bin"; done
cmp "$work/VEXAmain.bin" "$work/received/main.bin"
grep -qx '{"event":"message","caption":"Program","text":"Code Download Successful","icon":"information"}' \
  "$work/events.json"
tail -n 1 "$work/events.json" | grep -q '"event":"result".*"channels":\[0,0,0,0\],"main":0,.*"ok":true'
if grep -v '^{"event":' "$work/events.json"; then echo "stdout holds more than events"; exit 1; fi
stop_sim

start_sim --refuse 2:data:4:3
program
[[ $status -eq 1 ]] || { echo "expected exit 1, got $status"; cat "$work/events.json"; exit 1; }
grep -qx '{"event":"label","board":2,"text":"ERR_DNLD103"}' "$work/events.json"
grep -qx '{"event":"label","board":3,"text":"DONE!"}' "$work/events.json"
grep -q '"text":"Code Download Successful"' "$work/events.json"
tail -n 1 "$work/events.json" | grep -q '"channels":\[0,0,4,0\],"main":0,.*"ok":false'
echo PASS
