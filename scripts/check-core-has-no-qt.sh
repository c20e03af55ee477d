#!/usr/bin/env bash
# The protocol core and the command-line program must not depend on Qt: only the dialog
# (app/qt/) and its tests (tests/gui/) may include it.
set -euo pipefail
cd "$(dirname "$0")/.."
hits=$(grep -rnE '#include\s*[<"]Q[A-Za-z]*[>/"]|#include\s*<qt' \
  platform link netboot commands cli sim app/*.h app/*.cpp bench tests/unit tests/loopback \
  tests/support tests/e2e \
  2>/dev/null || true)
if [[ -n "$hits" ]]; then
  echo "Qt used outside the dialog:"; echo "$hits"; exit 1
fi
echo "core is Qt-free"
