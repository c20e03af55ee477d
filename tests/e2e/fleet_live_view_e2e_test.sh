#!/usr/bin/env bash
# The fleet's live view on a small terminal: thirty units at once on a pseudo-terminal of 24 rows
# and 100 columns (script(1)), thirty simulated devices played by one vexa-sim --devices in one
# namespace behind the bridge of tests/e2e/fleet_netns.sh. What the program wrote is played back
# on a terminal of that size (vexa_terminal_replay), and a person would have seen:
#  - the block cut to the rows there are: its last line says "+N more running", and no redraw
#    takes more than 23 lines, the 24th row being the cursor's;
#  - each erase reaching every line it drew: no cursor-up ever stopped at the top row, where the
#    lines it meant to reach would have scrolled away;
#  - at the end, in the scroll-back and on the screen, each unit's start and end once and the
#    result, and nothing else: no bar, "more running" line or piece of one left over from any of
#    the redraws.
# Then five units with long names that differ only at the end, on a window shrunk from 100
# columns to 60 and grown again while they run (stty on the pseudo-terminal; the replay resizes
# its terminal at the same points of the capture and reflows its text as most terminals do):
#  - each live line keeps the end of its unit's name, shortened in the middle;
#  - no row of a block drawn before a resize stays on the screen: at the end it holds the units'
#    starts and ends and the result, and no bar or piece of one.
set -euo pipefail
bin=$(cd "$1" && pwd)
cli="$bin/vexa-update-cli"
replay="$bin/vexa_terminal_replay"
source "$(dirname "$0")/netns.sh"
source "$(dirname "$0")/fleet_netns.sh"
netns_require
command -v script >/dev/null || skip "script (bsdutils) is missing"
work=$(mktemp -d)
at_exit 'rm -rf "$work"'
trap run_cleanups EXIT
count=30 rows=24 columns=100
# Every device in one namespace, so one simulator process plays them all.
FLEET_PER_NAMESPACE=$count
fleet_up $count
at_exit fleet_sims_stop

FAIL_SHOW=('*.log' '*.txt' screen.text resize.text)

# The smallest images the command takes, so thirty units end in seconds.
head -c 512 /dev/urandom >"$work/chan.bin"
head -c 100000 /dev/urandom >"$work/main.bin"
# Without the simulator's faults column, which the fleet would warn about: every line the run
# leaves on the terminal is then a unit's start or end or the result.
fleet_devices_file "$work/devices.faults.csv" $count
cut -d, -f1-3 "$work/devices.faults.csv" >"$work/devices.csv"
mkdir "$work/received"
fleet_sims_start "$work/devices.csv" "$work/received" "$work/sim"

# The run on a terminal of its own size; TERM names one that takes the view's sequences.
run=$(printf 'stty rows %d cols %d; exec %q fleet --devices devices.csv --main main.bin ' \
  $rows $columns "$cli")
run+="--channel chan.bin --local-ip 192.168.1.1 --jobs $count --boot-timeout 5"
status=0
(cd "$work" && TERM=xterm timeout 120 ip netns exec "$FLEET_HOST_NS" \
  script --quiet --return --command "$run" /dev/null </dev/null >"$work/screen.raw" \
  2>"$work/script.log") || status=$?
fleet_sims_stop
[[ $status -eq 0 ]] || fail "the fleet under a pseudo-terminal: exit $status"

"$replay" $rows $columns "$work/screen.raw" "$work/screen.text" >"$work/replay.txt" ||
  fail "the capture cannot be played back"
figure() { sed -n "s/^$1 //p" "$work/replay.txt"; }
grep -q "more running" "$work/screen.raw" || fail "the block never said how many more run"
[[ $(figure tallest_erase) -eq $((rows - 1)) ]] ||
  fail "the tallest block took $(figure tallest_erase) lines, not the $((rows - 1)) there are"
[[ $(figure past_top) -eq 0 ]] || fail "$(figure past_top) erased lines had scrolled away"
(($(figure erases) >= count)) || fail "the block was redrawn only $(figure erases) times"

text="$work/screen.text"
if grep -nvE '^(unit[0-9]+: (started \(|done after )|fleet: )' "$text"; then
  fail "lines left on the terminal that are neither a unit's start or end nor the result"
fi
[[ $(wc -l <"$text") -eq $((2 * count + 1)) ]] || fail "not two lines a unit and the result"
for ((i = 1; i <= count; i++)); do
  [[ $(grep -c "^unit$i: started (" "$text") -eq 1 ]] || fail "unit$i's start not shown once"
  [[ $(grep -c "^unit$i: done after " "$text") -eq 1 ]] || fail "unit$i's end not shown once"
done
[[ $(tail -n 1 "$text") == "fleet: $count of $count devices updated, 0 failed, 0 not finished" ]] ||
  fail "the last line is not the result"

# --- A window resized during the run ---------------------------------------------------------
units=5 long=station-7-line-3-unit-with-a-long-name-0
{
  echo "name,mac,device_ip,faults"
  # Each channel board falls silent at its size command, so every unit runs for some
  # seconds (a board's time-out, then its pause) and the window is resized while they do.
  for ((i = 1; i <= units; i++)); do
    echo "$long$i,$(fleet_mac "$i"),$(fleet_ip "$i"),--silent-from *:size"
  done
} >"$work/resize.faults.csv"
cut -d, -f1-3 "$work/resize.faults.csv" >"$work/resize.csv"
rm -rf "$work/received" && mkdir "$work/received"
fleet_sims_start "$work/resize.faults.csv" "$work/received" "$work/resize-sim"
run=$(printf 'stty rows %d cols %d; exec %q fleet --devices resize.csv --main main.bin ' \
  $rows $columns "$cli")
run+="--channel chan.bin --local-ip 192.168.1.1 --jobs $units --boot-timeout 5"
(cd "$work" && TERM=xterm timeout 120 ip netns exec "$FLEET_HOST_NS" \
  script --quiet --return --command "$run" /dev/null </dev/null >"$work/resize.raw" \
  2>"$work/resize-script.log") &
runner=$!
# The program's terminal, found from its standard output and opened through it: the name the
# kernel gives it may lie outside this root (a chroot whose /dev/pts is the host's).
wait_for_line "$work/resize.raw" "${long}$units: started" 20 || fail "the units did not start"
tty=""
for pid in $(ip netns pids "$FLEET_HOST_NS"); do
  [[ $(cat "/proc/$pid/comm" 2>/dev/null) == vexa-update-cli ]] && tty=/proc/$pid/fd/1
done
[[ -n $tty && $(readlink "$tty") == */pts/* ]] ||
  fail "no pseudo-terminal found for the run (${tty:-none}: $(readlink "$tty" 2>/dev/null))"
# quiet: waits until the capture has not grown for half a second (at most 10 s). The units then
# wait for a reply that will not come, or in the pause after a board, and nothing is drawn: a
# resize made now falls between two redraws, at a place of the capture the replay can tell.
quiet() {
  local last=-1 size tries=0
  while size=$(stat -c %s "$work/resize.raw") && [[ $size != "$last" ]]; do
    ((++tries <= 20)) || fail "the run never fell quiet"
    last=$size
    sleep 0.5
  done
}
# resize COLUMNS: the window made COLUMNS wide; its place in the capture goes to the replay.
resizes=()
resize() {
  quiet
  resizes+=("$(stat -c %s "$work/resize.raw"):$1")
  stty -F "$tty" cols "$1"
}
resize 60
sleep 5  # past a board's time-out: each unit's line is drawn again at 60 columns
narrow=$(stat -c %s "$work/resize.raw")
resize 100
status=0
wait "$runner" || status=$?
fleet_sims_stop
[[ $status -eq 1 ]] || fail "the resized run exited $status, not 1 (every channel board silent)"
(($(stat -c %s "$work/resize.raw") > narrow)) || fail "nothing was drawn after the window grew"

"$replay" $rows $columns "$work/resize.raw" "$work/resize.text" "${resizes[@]}" \
  >"$work/resize-replay.txt" || fail "the resized capture cannot be played back"
[[ $(sed -n 's/^past_top //p' "$work/resize-replay.txt") -eq 0 ]] ||
  fail "a resized block's erase reached past the top"
for ((i = 1; i <= units; i++)); do
  # At 100 columns the names take a third of the line, 33 columns, and at 60 columns 19: the
  # middle goes, the end that tells them apart stays.
  grep -qF -- "station-7-line-...-a-long-name-0$i [" "$work/resize.raw" &&
    grep -qF -- "station-...-name-0$i [" "$work/resize.raw" ||
    fail "unit $i's live line does not keep the end of its name"
done
text="$work/resize.text"
if grep -nE '%|\[[#.]|[#.]\]|\.\.\.|connecting|more running' "$text"; then
  fail "a live line, or a piece of one, stayed on the resized terminal"
fi
for ((i = 1; i <= units; i++)); do
  [[ $(grep -c "^$long$i: started (" "$text") -eq 1 ]] || fail "unit $i's start not shown once"
  [[ $(grep -c "^$long$i: failed after " "$text") -eq 1 ]] || fail "unit $i's end not shown once"
done
grep -q "^fleet: 0 of $units devices updated, $units failed, 0 not finished$" "$text" ||
  fail "the resized run's result is not the last line"
echo PASS
