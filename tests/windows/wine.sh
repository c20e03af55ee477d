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

# wine_prefix_ready DIR: DIR made a Wine prefix, once (6-10 s); later calls find it made.
wine_prefix_ready() {
  local prefix=$1
  [[ -f $prefix/system.reg && -f $prefix/.vexa-ready ]] && return 0
  rm -rf "$prefix"
  WINEPREFIX=$prefix timeout 300 "$WINE64" wineboot --init >/dev/null 2>&1 || true
  # Its server ends a few seconds after the set-up's last program.
  WINEPREFIX=$prefix timeout 120 "$WINESERVER" -w || true
  [[ -f $prefix/system.reg ]] || { echo "Wine could not make a prefix in $prefix"; return 1; }
  touch "$prefix/.vexa-ready"
}

# The server of prefix $1 and every Windows program of it, ended.
wine_stop() {
  WINEPREFIX=$1 timeout 30 "$WINESERVER" -k 2>/dev/null || true
}
