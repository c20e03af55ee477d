#!/usr/bin/env bash
# The channel-download benchmark: pinned to one CPU (both ends of each measurement on the same
# core, the fair case for one outstanding request), then unpinned, then a 16 MiB image to show
# that memory does not grow with the image.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
bench=("$bin/vexa_bench_channel_download" --sim "$bin/vexa-sim" --device "$bin/vexa_bench_device")

echo "== 1 MiB, pinned to CPU 0"
taskset -c 0 "${bench[@]}" --size 1048576 --repeats 7
echo
echo "== 1 MiB, unpinned"
"${bench[@]}" --size 1048576 --repeats 7
echo
echo "== 16 MiB, pinned to CPU 0 (peak memory)"
taskset -c 0 "${bench[@]}" --size 16777216 --repeats 1
