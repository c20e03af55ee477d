#!/usr/bin/env bash
# The command-line contract on loopback: exit codes, --help, --version, --json and plain output.
set -euo pipefail
bin=$1
cli="$bin/vexa-update-cli"
work=$(mktemp -d)
sim=""
trap '[[ -n "$sim" ]] && kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT

expect_status() {
  local want=$1; shift
  local got=0
  "$@" >"$work/out" 2>"$work/err" || got=$?
  if [[ $got -ne $want ]]; then
    echo "expected exit $want from: $*, got $got"; cat "$work/out" "$work/err"; exit 1
  fi
}

expect_status 0 "$cli" --help
grep -q "connect" "$work/out"
expect_status 0 "$cli" --version
grep -q "2.0" "$work/out"
expect_status 2 "$cli"
expect_status 2 "$cli" frobnicate
expect_status 2 "$cli" connect --device-ip 300.1.1.1
expect_status 2 "$cli" connect --no-such-option

# --main and --channel are checked as the Browse buttons check a picked file, before anything
# is sent.
expect_status 2 "$cli" program --main "$work/missing.bin"
grep -qx "File Selection: ERR_PCH00 : File Not Found" "$work/out"
head -c 99999 /dev/zero >"$work/short.bin"
expect_status 2 "$cli" program --json --main "$work/short.bin"
grep -qx '{"event":"message","caption":"File Selection","text":"Error Code 0x00 : Wrong file uploaded!","icon":"none"}' "$work/out"
expect_status 2 "$cli" program --boot-timeout -1
expect_status 2 "$cli" reset-ip --json --bogus

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: the device's port 10 needs root (CI runs as root)"; exit 77
fi
"$bin/vexa-sim" --device-ip 127.0.0.61 2>"$work/sim.log" &
sim=$!
for _ in $(seq 100); do grep -q ready "$work/sim.log" && break; sleep 0.1; done

expect_status 0 "$cli" connect --device-ip 127.0.0.61 --json -v
# Standard output carries nothing but JSON lines; the link's log lines go to standard error.
if grep -v '^{"event":' "$work/out"; then echo "stdout holds more than events"; exit 1; fi
grep -q "Bytes received" "$work/err"
expect_status 0 "$cli" connect --device-ip 127.0.0.61
grep -qx "Device Status: Device Found" "$work/out"
echo PASS
