#!/usr/bin/env bash
# Makes the README's pictures of the dialog after a Program run against the simulated device on
# loopback: docs/dialog-light.png (light theme, scale 100 %) and docs/dialog-dark.png (dark theme,
# scale 150 %), on Qt's offscreen platform, in Noto Sans 10 pt, a common desktop font; and two of
# its boxes: docs/dialog-failure-details.png (a failed run's box with its reasons shown) and
# docs/dialog-recover-offer.png (Connect's question when it finds the board in its boot loader).
# With --windows, only docs/dialog-windows.png: the Windows dialog under Wine after a full update
# against the simulator in network namespaces (the Windows build and `make build` first).
# Needs root (the dialog talks to the device's command port, 10) and a build with the dialog.
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
#        scripts/screenshots.sh --windows [WINDOWS_BUILD_DIR [BUILD_DIR]]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
if [[ ${1:-} == --windows ]]; then
  windows_build=${2:-$root/build-windows}
  DIALOG_SCREENSHOT=$root/docs/dialog-windows.png bash "$root/tests/windows/dialog_e2e_test.sh" \
    "$windows_build/bin" "${3:-$root/build}/bin" "$windows_build/wine-prefix"
  exit 0
fi
build=${1:-$root/build}
cmake --build "$build" --target dialog_screenshot
tool=$build/bin/dialog_screenshot

state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_STATE_HOME=$state
font=(--font "Noto Sans" --points 10)
QT_SCALE_FACTOR=1 "$tool" "$root/docs/dialog-light.png" "${font[@]}"
QT_SCALE_FACTOR=1.5 "$tool" "$root/docs/dialog-dark.png" --dark "${font[@]}"
QT_SCALE_FACTOR=1 "$tool" "$root/docs/dialog-failure-details.png" --scene failure "${font[@]}"
QT_SCALE_FACTOR=1 "$tool" "$root/docs/dialog-recover-offer.png" --scene offer "${font[@]}"
echo "screenshots: docs/dialog-light.png docs/dialog-dark.png docs/dialog-failure-details.png" \
  "docs/dialog-recover-offer.png"
