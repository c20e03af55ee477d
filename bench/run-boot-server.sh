#!/usr/bin/env bash
# The boot-server benchmark: a 4 MiB image pinned to one CPU (server and client on the same core,
# the fair case for one block in flight), the same unpinned, a 32 MiB image for the server's
# peak memory (the image is held once), then the shared boot server serving 1, 4 and 16 curl
# clients at once against tftpd-hpa serving as many (1 MiB each, pinned to one CPU).
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
bench=("$bin/vexa_bench_boot_server" --device "$bin/vexa_bench_device")
if ss -uln 2>/dev/null | grep -qE '[:.]69\b'; then
  echo "UDP port 69 is taken (a TFTP service?): stop it first, the boot server needs it"; exit 1
fi

echo "== 4 MiB, pinned to CPU 0"
taskset -c 0 "${bench[@]}" --size 4194304 --repeats 7
echo
echo "== 4 MiB, unpinned"
"${bench[@]}" --size 4194304 --repeats 7
echo
echo "== 32 MiB, pinned to CPU 0 (peak memory)"
taskset -c 0 "${bench[@]}" --size 33554432 --repeats 1 --no-tftpd
for clients in 1 4 16; do
  echo
  echo "== $clients at once, 1 MiB each, pinned to CPU 0"
  taskset -c 0 "${bench[@]}" --size 1048576 --repeats 3 --clients "$clients"
done
