#!/usr/bin/env bash
# vexa-update-cli program as an operator sees it, against vexa-sim across two network namespaces:
# a full update piped to a file (a MAC typed with colons reaches the device as that MAC; a few
# dozen lines, no diagnostics), the same on a terminal of 50 columns (no line wider) and on a
# dumb terminal (plain lines), and a run stopped by SIGTERM, SIGHUP or SIGINT (its own exit
# status, a closing result event, the main board left alone).
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
head -c 6000 /dev/urandom >"$work/VEXAchan.bin"
head -c 250000 /dev/urandom >"$work/VEXAmain.bin"

same_images() {
  for board in 1 2 3 4; do cmp "$work/VEXAchan.bin" "$work/received/channel$board.bin"; done
  cmp "$work/VEXAmain.bin" "$work/received/main.bin"
}
# The text a terminal shows, without escape sequences and carriage returns.
shown() { sed -e 's/\x1b\[[0-9;]*[A-Za-z]//g' -e 's/\r//g' "$1" >"$2"; }

# Piped: one line per state change and per tenth of a board, the boxes and the result.
start_sim
status=0
(cd "$work" && in_host "$cli" program --mac 12:34:56:78:9A:BC) >"$work/plain.out" \
  2>"$work/plain.log" || status=$?
[[ $status -eq 0 ]] || fail "plain run exited $status"
same_images
grep -q "boot trigger from 192.168.1.1" "$work/sim.log" || fail "no trigger for 12-34-56-78-9A-BC"
lines=$(wc -l <"$work/plain.out")
echo "plain output of a full update: $lines lines"
(( lines < 60 )) || fail "$lines lines"
grep -qx "Program: Code Download Successful" "$work/plain.out" || fail "no closing box"
grep -qx "program: all five boards programmed" "$work/plain.out" || fail "no result"
[[ ! -s "$work/plain.log" ]] || fail "diagnostics shown without -v"
stop_sim

# On a terminal of 50 columns: the live block fits, so no line is wider once the escape
# sequences are taken out; with TERM=dumb the same run writes plain lines.
start_sim
status=0
(cd "$work" && TERM=xterm in_host script -q -e -c "stty cols 50; '$cli' program \
  --mac 12-34-56-78-9A-BC" /dev/null) >"$work/tty.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "terminal run exited $status"
same_images
shown "$work/tty.out" "$work/tty.txt"
widest=$(wc -L <"$work/tty.txt")
echo "terminal of 50 columns: widest line $widest"
(( widest <= 50 )) || fail "a line of $widest columns"
grep -qE '^MAIN +\[#+\] 100%  DONE!$' "$work/tty.txt" || fail "no full bar for MAIN"
grep -qx "Program: Code Download Successful" "$work/tty.txt" || fail "no closing box"
stop_sim

start_sim
status=0
(cd "$work" && TERM=dumb in_host script -q -e -c "stty cols 50; '$cli' program \
  --mac 12-34-56-78-9A-BC" /dev/null) >"$work/dumb.out" 2>&1 || status=$?
[[ $status -eq 0 ]] || fail "dumb terminal run exited $status"
if grep -q $'\x1b' "$work/dumb.out"; then fail "escape sequences for TERM=dumb"; fi
grep -q "^MAIN: DONE!" "$work/dumb.out" || fail "no plain lines for TERM=dumb"
stop_sim

# An all-zero or all-ones MAC, typed with colons, draws the "Invalid MAC Address" box and the
# command goes on with it: the device answering to that MAC gets the reset packet, or the
# trigger and its image.
sim_mac=00-00-00-00-00-00 start_sim
status=0
in_host "$cli" reset-ip --mac 00:00:00:00:00:00 >"$work/zero.out" 2>"$work/zero.log" || status=$?
[[ $status -eq 0 ]] || fail "reset-ip with the all-zero MAC exited $status"
printf '%s\n' "Error: Invalid MAC Address" "Reset: IP Reset Packet sent!" \
  "reset-ip: sent from 1 address(es)" | cmp - "$work/zero.out" || fail "reset-ip's lines"
wait_for_line "$work/sim.log" "IP reset packet from 192.168.1.1:9"
stop_sim

sim_mac=FF-FF-FF-FF-FF-FF start_sim
status=0
(cd "$work" && in_host "$cli" program --mac ff:ff:ff:ff:ff:ff) >"$work/ones.out" \
  2>"$work/ones.log" || status=$?
[[ $status -eq 0 ]] || fail "program with the all-ones MAC exited $status"
head -n 2 "$work/ones.out" >"$work/ones-head.out"
printf '%s\n' "Device Status: Device Found" "Error: Invalid MAC Address" |
  cmp - "$work/ones-head.out" || fail "no warning before the boards"
same_images
stop_sim

# Stopped once channel board 1 is done (the run then pauses a second before board 2): the
# signal's own exit status and a result event that says so; the main board is never served.
for row in "TERM 143" "HUP 129" "INT 130"; do
  read -r signal want <<<"$row"
  start_sim
  (cd "$work" && exec ip netns exec "$HOST_NS" "$cli" program --json --mac 12-34-56-78-9A-BC) \
    >"$work/stopped.out" 2>"$work/stopped.log" &
  run=$!
  wait_for_line "$work/stopped.out" '{"event":"label","board":0,"text":"DONE!"}'
  kill -s "$signal" "$run"
  for _ in $(seq 100); do kill -0 "$run" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$run" 2>/dev/null; then kill -9 "$run"; fail "SIG$signal did not stop the run"; fi
  status=0
  wait "$run" || status=$?
  [[ $status -eq $want ]] || fail "SIG$signal: exit $status, not $want"
  tail -n 1 "$work/stopped.out" >"$work/last.out"
  grep -q "^{\"event\":\"result\",\"command\":\"program\",.*\"stopped\":true,.*\"signal\":\"SIG$signal\",\"exit\":$want}$" "$work/last.out" ||
    fail "SIG$signal: no result event"
  [[ ! -e "$work/received/main.bin" ]] || fail "SIG$signal: the main board was served"
  stop_sim
done
echo PASS
