#!/usr/bin/env bash
# The command-line contract on loopback: what each command line is answered with (exit status and
# message), one line for a usage error, and with --json nothing but JSON lines ending on the
# result event; the common options before or after the sub-command; then connect against a
# simulator on 127.0.0.61 (needs root for port 10).
set -euo pipefail
bin=$1
cli="$bin/vexa-update-cli"
source "$(dirname "$0")/netns.sh"
work=$(mktemp -d)
chmod 755 "$work"
sim=""
trap '[[ -n "$sim" ]] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT

FAIL_SHOW=(out err)  # what the command line in hand wrote: standard output, standard error

# Runs a command line; fails unless it exits with $1.
run() {
  local want=$1; shift
  local got=0
  "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  [[ $got -eq $want ]] || fail "expected exit $want from: $*, got $got"
}

# A command line run from another folder, from a folder removed under it, or as nobody.
in_dir() { local dir=$1; shift; (cd "$dir" && exec "$@"); }
in_removed_dir() {
  local dir
  dir=$(mktemp -d)
  (cd "$dir" && rmdir "$dir" && exec "$@")
}
as_nobody() {
  if [[ $(id -u) -eq 0 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}

# row STATUS FRAGMENT COMMAND...: the command exits STATUS and says FRAGMENT. A usage error
# (status 2) says it in one line on standard error; with --json added, standard output holds
# only JSON lines and ends on the result event carrying the same status.
row() {
  local want=$1 fragment=$2; shift 2
  run "$want" "$@"
  grep -qF -- "$fragment" "$work/out" "$work/err" || fail "'$fragment' not said by: $*"
  (( want == 2 )) || return 0
  [[ $(wc -l <"$work/err") -eq 1 ]] || fail "a usage error in more than one line: $*"
  run "$want" "$@" --json
  if grep -v '^{"event":' "$work/out"; then fail "stdout holds more than events: $* --json"; fi
  tail -n 1 "$work/out" | grep -q '^{"event":"result",.*"ok":false,.*"exit":2}$' ||
    fail "no result event closing: $* --json"
}

mkdir "$work/empty" "$work/images" "$work/latin1"
head -c 99999 /dev/zero >"$work/short.bin"
head -c 100000 /dev/zero >"$work/images/VEXAmain.bin"
head -c 100 /dev/zero >"$work/images/VEXAchan.bin"
head -c 100000 /dev/zero >"$work/unreadable.bin"
chmod 000 "$work/unreadable.bin"
head -c 100000 /dev/zero >"$work/latin1/VEXAmain"$'\xff'".bin"

row 0 "Usage:"                           "$cli" --help
row 0 "vexa-update-cli "                 "$cli" --version
row 0 "vexa-update-cli "                 "$cli" program --version
row 0 "vexa-update-cli "                 "$cli" doctor --json --version
row 0 "--boot-timeout"                   "$cli" program --help
row 0 "--local-ip"                       "$cli" doctor --help
row 2 "a command is needed: connect"     "$cli"
row 2 "'frobnicate' is not a command"  "$cli" frobnicate
row 2 "--no-such-option"                 "$cli" connect --no-such-option
row 2 "'300.1.1.1' is not an IPv4"       "$cli" connect --device-ip 300.1.1.1
row 2 "' 1.2.3.4' is not an IPv4"        "$cli" connect --device-ip " 1.2.3.4"
row 2 "'1.2.3' is not an IPv4"           "$cli" program --local-ip 1.2.3
row 2 "'192.168.1.1 ' is not an IPv4"    "$cli" doctor --local-ip "192.168.1.1 "
row 2 "'12:34' is not a MAC"             "$cli" program --mac 12:34
row 2 "'12-34:56-78:9A-BC' is not a MAC" "$cli" program --mac 12-34:56-78:9A-BC
row 2 "'12-34-56-78-9A-BG' is not a MAC" "$cli" reset-ip --mac 12-34-56-78-9A-BG
row 2 "'1234.5678.9ABC' is not a MAC"    "$cli" doctor --mac 1234.5678.9ABC
row 2 "'nan' is not a number of seconds" "$cli" program --boot-timeout nan
row 2 "'inf' is not a number of seconds" "$cli" program --boot-timeout inf
row 2 "'1e300' is not a number"          "$cli" program --boot-timeout 1e300
row 2 "'0.0001' is not a number"         "$cli" program --boot-timeout 0.0001
row 2 "'-1' is not a number"             "$cli" program --boot-timeout -1
row 2 "--main: the file name is empty"   "$cli" program --main ""
row 2 "--channel: the file name is emp"  in_dir "$work/images" "$cli" program --channel ""
row 2 "ERR_PCH00 : File Not Found"       "$cli" program --main "$work/missing.bin"
row 2 "missing.bin: No such file"        "$cli" program --main "$work/missing.bin"
row 2 "Wrong file uploaded!"             "$cli" program --main "$work/short.bin"
row 2 "at least 100000 bytes"            "$cli" program --main "$work/short.bin"
row 2 "not a regular file"               "$cli" program --main "$work/empty"
row 2 "unreadable.bin: Permission denie" as_nobody "$cli" program --main "$work/unreadable.bin"
row 2 "no VEXAmain*.bin in"              in_dir "$work/empty" "$cli" program
row 2 "working folder cannot be read"    in_removed_dir "$cli" program
row 2 "--log: the file name is empty"    "$cli" connect --log ""
# fleet: the devices file and every image are checked before anything is sent.
printf 'mac,device_ip\n02-00-00-00-00-01,127.0.0.62\n' >"$work/one.csv"
printf 'name,mac,device_ip,main\nA,02-00-00-00-00-01,127.0.0.62,short.bin\n' >"$work/own.csv"
printf 'mac,device_ip\n02-00-00-00-00-01,127.0.0.62\n02-00-00-00-00-01,127.0.0.63\n' \
  >"$work/twice.csv"
row 0 "--devices"                        "$cli" fleet --help
row 2 "--devices is required"            "$cli" fleet
row 2 "no such file"                     "$cli" fleet --devices "$work/missing.csv"
row 2 "not a regular file"               "$cli" fleet --devices "$work/empty"
row 2 "line 3: MAC 02-00-00-00-00-01"    "$cli" fleet --devices "$work/twice.csv"
row 2 "line 2: no main image: give --ma" "$cli" fleet --devices "$work/one.csv"
row 2 "line 2: no channel image"         "$cli" fleet --devices "$work/one.csv" --main "$work/images/VEXAmain.bin"
row 2 "line 2: main image"               "$cli" fleet --devices "$work/own.csv" --channel "$work/short.bin"
row 2 "--main $work/short.bin: a main"   "$cli" fleet --devices "$work/one.csv" --main "$work/short.bin" --channel "$work/short.bin"
row 2 "--jobs"                           "$cli" fleet --devices "$work/one.csv" --jobs 257
# A column the fleet does not read is named (a misspelt one would otherwise go unseen); no
# interface holds 192.0.2.1, so the pre-flight stops the run before anything is sent.
printf 'mac,device_ip,chanel\n02-00-00-00-00-01,127.0.0.62,x\n' >"$work/typo.csv"
row 1 "column 'chanel' of"               "$cli" fleet --devices "$work/typo.csv" --main "$work/images/VEXAmain.bin" --channel "$work/short.bin" --local-ip 192.0.2.1
row 2 "--report $work/empty/no/such/f"   "$cli" fleet --devices "$work/one.csv" --main "$work/images/VEXAmain.bin" --channel "$work/short.bin" --report "$work/empty/no/such/file.csv"
# A report file of other columns is refused, and left as it was; rows are added only beneath
# this program's own header.
printf 'serial,result\r\n1,ok\r\n' >"$work/other.csv"
row 2 "other.csv: its first line is not" "$cli" fleet --devices "$work/one.csv" --main "$work/images/VEXAmain.bin" --channel "$work/short.bin" --report "$work/other.csv"
printf 'serial,result\r\n1,ok\r\n' | cmp -s - "$work/other.csv" || fail "other.csv was changed"
row 2 "cannot be written"                "$cli" --log "$work/empty/no/such/folder.log" connect

# vexa-sim refuses what it cannot run with, at once (each run bounded: a simulator that started
# would run until stopped): a bad option, an address that is none, an --out it cannot write.
sim_row() {
  local want=$1 fragment=$2; shift 2
  run "$want" "$@"
  grep -qF -- "$fragment" "$work/err" || fail "'$fragment' not said by: $*"
}
mkdir "$work/readonly"
chmod 555 "$work/readonly"
sim_row 2 "--bogus"                          timeout 10 "$bin/vexa-sim" --bogus
sim_row 2 "'1.2.3' is not an IPv4 address"   timeout 10 "$bin/vexa-sim" --device-ip 1.2.3
sim_row 2 "'12:34' is not"                   timeout 10 "$bin/vexa-sim" --mac 12:34
sim_row 2 "--out: $work/missing is not a fo" timeout 10 "$bin/vexa-sim" --out "$work/missing"
sim_row 2 "readonly cannot be written"       as_nobody timeout 10 "$bin/vexa-sim" --out "$work/readonly"

# A file name that is no UTF-8 reaches the JSON lines with its bad byte replaced by U+FFFD, so
# every line stays JSON. (No interface holds 192.0.2.1, so the pre-flight stops the run.)
run 1 in_dir "$work/latin1" "$cli" program --json --local-ip 192.0.2.1
grep -q '"main_image":"VEXAmain'$'\xef\xbf\xbd''.bin"' "$work/out" || fail "no U+FFFD in the name"
if grep -v '^{"event":' "$work/out"; then fail "stdout holds more than events"; fi

if [[ $(id -u) -ne 0 ]]; then
  skip "the device's port 10 needs root (CI runs as root)"
fi
"$bin/vexa-sim" --device-ip 127.0.0.61 2>"$work/sim.log" &
sim=$!
wait_for_line "$work/sim.log" "ready"

# The common options are taken before the sub-command and after it alike; diagnostics are
# shown only with -v, and written with a timestamp to --log.
for order in before after; do
  rm -f "$work/run.log"
  if [[ $order == before ]]; then
    run 0 "$cli" --json -v --log "$work/run.log" connect --device-ip 127.0.0.61
  else
    run 0 "$cli" connect --device-ip 127.0.0.61 --json -v --log "$work/run.log"
  fi
  if grep -v '^{"event":' "$work/out"; then fail "stdout holds more than events ($order)"; fi
  tail -n 1 "$work/out" | grep -q '^{"event":"result","command":"connect",.*"found":true,.*"exit":0}$' ||
    fail "no result event ($order)"
  grep -qx "Bytes received: 6" "$work/err" || fail "-v shows no diagnostics ($order)"
  grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\.[0-9]{3} Bytes received: 6$' "$work/run.log" ||
    fail "--log holds no timestamped diagnostic ($order)"
  grep -q 'Device Status: Device Found' "$work/run.log" || fail "--log holds no message ($order)"
done
run 0 "$cli" connect --device-ip 127.0.0.61
grep -qx "Device Status: Device Found" "$work/out" || fail "plain connect"
[[ ! -s "$work/err" ]] || fail "diagnostics shown without -v"
echo PASS
