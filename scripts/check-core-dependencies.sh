#!/usr/bin/env bash
# The dependency arrows point one way: front ends (app/, cli/) -> commands/ -> link/, netboot/ ->
# display/, platform/. Only the dialog (app/qt/) and its tests (tests/gui/) may include Qt; the
# protocol code never reaches into a front end, the simulator or the tests; the command line never
# links the dialog; and only the dialog knows its controls' ids: the commands tell it events.
set -euo pipefail
cd "$(dirname "$0")/.."
failed=0

qt=$(grep -rnE '#include\s*[<"]Q[A-Za-z]*[>/"]|#include\s*<qt' \
  platform display link netboot commands cli sim app/*.h app/*.cpp bench tests/unit \
  tests/loopback tests/support tests/e2e tests/fuzz 2>/dev/null || true)
if [[ -n "$qt" ]]; then
  echo "Qt used outside the dialog:"; echo "$qt"; failed=1
fi

# folder -> the folders of this project it must not include
declare -A forbidden=(
  [platform]='app|cli|commands|display|link|netboot|sim|tests'
  [display]='app|cli|commands|link|netboot|sim|tests'
  [link]='app|cli|commands|netboot|sim|tests'
  [netboot]='app|cli|commands|link|sim|tests'
  [commands]='app|cli|sim|tests'
  [cli]='app|tests'
  [sim]='app|cli|tests'
)
for folder in "${!forbidden[@]}"; do
  hits=$(grep -rnE "#include\s*\"(${forbidden[$folder]})/" "$folder" 2>/dev/null || true)
  if [[ -n "$hits" ]]; then
    echo "$folder/ includes what it must not depend on:"; echo "$hits"; failed=1
  fi
done

ids=$(grep -rnE '#include\s*"app/(control_ids|display_operations)\.h"|set_control_(text|enabled)' \
  platform display link netboot commands cli sim bench 2>/dev/null || true)
if [[ -n "$ids" ]]; then
  echo "a control addressed outside the dialog:"; echo "$ids"; failed=1
fi

[[ $failed -eq 0 ]] && echo "core dependencies point one way"
exit $failed
