#!/usr/bin/env bash
# Redoing only what failed, against vexa-sim across two network namespaces:
#   - a full update whose channel board 2 is refused ends on the reason that redoes it alone, the
#     whole `program --boards 2` command with the run's addresses and its channel image (from a
#     folder whose name holds a space and a quote, so the shell must get it quoted);
#   - that command, taken from the output as printed and run word for word by the shell from a
#     folder holding no image, rewrites channel board 2 alone: the simulator receives no frame for
#     the other boards, no boot trigger and no main image, and the run exits 0;
#   - `--boards main` from a folder holding no channel image serves the main board alone;
#   - the JSON result of a run of some boards: no result for the others, and the boards chosen.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
netns_test_begin
typed=12-34-56-78-9A-BC
images="$work/fw's images"
mkdir "$images" "$work/empty"
head -c 3000 /dev/urandom >"$images/VEXAchan.bin"
head -c 120000 /dev/urandom >"$images/VEXAmain.bin"
real_work=$(cd "$work" && pwd -P)  # as the programs find it

# The commands the simulator logged for channel board N (1-4; it counts them from 0), and its
# boot triggers.
board_frames() { grep -c "board $(($1 - 1)): " "$work/sim.log" || true; }
triggers() { grep -c "boot trigger from" "$work/sim.log" || true; }

# A full update whose channel board 2 refuses its start command.
start_sim --refuse 1:start:1
status=0
(cd "$work/empty" && in_host "$cli" program --mac "$typed" --boot-timeout 2 \
  --main "$images/VEXAmain.bin" --channel "$images/VEXAchan.bin") \
  >"$work/first.out" 2>"$work/first.log" || status=$?
[[ $status -eq 1 ]] || fail "the run with a refused board exited $status"
stop_sim
for board in 1 3 4; do
  cmp -s "$images/VEXAchan.bin" "$work/received/channel$board.bin" ||
    fail "channel board $board was not programmed by the first run"
done
last_reason=$(grep '^reason: ' "$work/first.out" | tail -n 1)
hint=$(sed -n 's/^reason: redo only the boards that failed: run `\(.*\)`$/\1/p' <<<"$last_reason")
expected="vexa-update-cli program --boards 2 --mac $typed --device-ip 192.168.1.200"
expected+=" --local-ip 192.168.1.1 --channel '$real_work/fw'\\''s images/VEXAchan.bin'"
[[ $hint == "$expected" ]] || fail "the last reason is '$last_reason'"
[[ $(tail -n 1 "$work/first.out") == "program: not every board was programmed" ]] ||
  fail "the first run's summary changed"

# The printed command, word for word, against the device as it now is.
start_sim
status=0
(cd "$work/empty" && timeout 60 ip netns exec "$HOST_NS" env PATH="$bin:$PATH" bash -c "$hint") \
  >"$work/redo.out" 2>"$work/redo.log" || status=$?
[[ $status -eq 0 ]] || fail "the printed command exited $status"
stop_sim
cmp -s "$images/VEXAchan.bin" "$work/received/channel2.bin" || fail "channel board 2 not rewritten"
for board in 1 3 4; do
  [[ ! -e "$work/received/channel$board.bin" ]] || fail "the redo rewrote channel board $board"
  [[ $(board_frames "$board") -eq 0 ]] || fail "the redo sent frames for channel board $board"
done
(($(board_frames 2) > 0)) || fail "the simulator logged no frame for channel board 2"
[[ $(triggers) -eq 0 ]] || fail "the redo sent a boot trigger"
[[ ! -e "$work/received/main.bin" ]] || fail "the redo served the main board"
grep -q '^CHANNEL 2: DONE!$' "$work/redo.out" || fail "channel board 2 not DONE!"
if grep -qE '^(CHANNEL [134]|MAIN):' "$work/redo.out"; then
  fail "the redo showed a board it left out"
fi
[[ $(tail -n 1 "$work/redo.out") == "program: every board chosen was programmed (2)" ]] ||
  fail "the redo's summary: $(tail -n 1 "$work/redo.out")"

# The main board alone, from a folder with neither image: no channel image is needed.
start_sim
status=0
(cd "$work/empty" && in_host "$cli" program --json --mac "$typed" --boards main \
  --main "$images/VEXAmain.bin") >"$work/main.out" 2>"$work/main.log" || status=$?
[[ $status -eq 0 ]] || fail "--boards main exited $status"
stop_sim
cmp -s "$images/VEXAmain.bin" "$work/received/main.bin" || fail "--boards main: main image"
for board in 1 2 3 4; do
  [[ ! -e "$work/received/channel$board.bin" ]] || fail "--boards main wrote channel $board"
done
result=$(tail -n 1 "$work/main.out")
grep -qF '"channels":[null,null,null,null],"main":0,' <<<"$result" ||
  fail "--boards main: the result's boards: $result"
grep -qF '"boards":"main","stopped":false,"ok":true,"exit":0}' <<<"$result" ||
  fail "--boards main: the result: $result"
if grep -qE '"board":[0-3][,}]' "$work/main.out"; then
  fail "--boards main: an event for a channel board"
fi

# A list that names no board is a usage error, before anything is sent.
status=0
in_host "$cli" program --boards 2,5 >"$work/usage.out" 2>"$work/usage.log" || status=$?
[[ $status -eq 2 ]] || fail "--boards 2,5 exited $status"
grep -qF -- "--boards: '5' is not a board: name channel boards 1 to 4 and main, joined by commas, e.g. 2,main" \
  "$work/usage.log" || fail "--boards 2,5: the usage line"
echo PASS
