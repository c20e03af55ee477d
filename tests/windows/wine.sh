# Wine for the Windows build's tests: Debian's 64-bit loader and server, quiet, without the .NET
# and HTML engines a new prefix would offer to install. Source this file.

WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_require() {
  if [[ ! -x $WINE64 || ! -x $WINESERVER ]]; then
    echo "SKIP: Wine is not installed (scripts/install-deps.sh installs it)"; exit 77
  fi
}

# wine_prefix_ready DIR: DIR made a Wine prefix, once (6-10 s); later calls find it made. A set-up
# that ends early leaves a prefix with its registry but without the system's DLLs, where every
# program then fails to load kernel32.dll: such a prefix is made again, once.
wine_prefix_ready() {
  local prefix=$1 attempt
  [[ -f $prefix/system.reg && -f $prefix/.vexa-ready ]] && return 0
  for attempt in 1 2; do
    wine_stop "$prefix"
    rm -rf "$prefix"
    WINEPREFIX=$prefix timeout 300 "$WINE64" wineboot --init >"${prefix}.log" 2>&1 || true
    # Its server ends a few seconds after the set-up's last program.
    WINEPREFIX=$prefix timeout 120 "$WINESERVER" -w || true
    if [[ -f $prefix/system.reg && -f $prefix/drive_c/windows/system32/kernel32.dll ]]; then
      touch "$prefix/.vexa-ready"
      return 0
    fi
    echo "Wine's set-up of $prefix ended unfinished (attempt $attempt):"
    tail -n 5 "${prefix}.log"
  done
  echo "Wine could not make a prefix in $prefix"
  return 1
}

# The server of prefix $1 and every Windows program of it, ended.
wine_stop() {
  WINEPREFIX=$1 timeout 30 "$WINESERVER" -k 2>/dev/null || true
}
