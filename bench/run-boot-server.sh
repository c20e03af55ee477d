#!/usr/bin/env bash
# The boot-server benchmark: a 4 MiB image pinned to one CPU (server and client on the same core,
# the fair case for one block in flight), the same unpinned, and a 32 MiB image for the server's
# peak memory (the image is held once).
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
bench="$bin/vexa_bench_boot_server"
if ss -uln 2>/dev/null | grep -qE '[:.]69\b'; then
  echo "UDP port 69 is taken (a TFTP service?): stop it first, the boot server needs it"; exit 1
fi

echo "== 4 MiB, pinned to CPU 0"
taskset -c 0 "$bench" --size 4194304 --repeats 7
echo
echo "== 4 MiB, unpinned"
"$bench" --size 4194304 --repeats 7
echo
echo "== 32 MiB, pinned to CPU 0 (peak memory)"
taskset -c 0 "$bench" --size 33554432 --repeats 1 --no-tftpd
