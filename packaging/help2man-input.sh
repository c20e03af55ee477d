#!/usr/bin/env bash
# The program help2man reads a manual page from: `help2man-input.sh PROGRAM --help` prints
# PROGRAM's --help, then each sub-command's --help under a heading of its own; --version passes
# through. PROGRAM is called by its bare name, so the page shows "vexa-update-cli", not the path
# of the build folder.
set -euo pipefail
program=$1
option=${2:-}
name=$(basename "$program")
run() { (exec -a "$name" "$program" "$@"); }

if [[ $option != --help ]]; then
  run "$option"
  exit
fi
help=$(run --help)
printf '%s\n' "$help"
# CLI11 lists the sub-commands, one per line, under "Subcommands:" up to a blank line.
commands=$(printf '%s\n' "$help" | sed -n '/^Subcommands:$/,/^$/p' |
  awk 'NR > 1 && NF { print $1 }')
for command in $commands; do
  # A sub-section of the options each: its usage line (help2man takes "Heading:" followed by an
  # indented line for one), what it does, then its options.
  help=$(run "$command" --help)
  printf '\n%s:\n' "$(printf '%s\n' "$help" | sed -n 's/^Usage: //p')"
  printf '  %s\n\n' "$(printf '%s\n' "$help" | sed -n '1p')"
  printf '%s\n' "$help" | sed -n '/^Options:$/,$p' | sed '1d'
done
