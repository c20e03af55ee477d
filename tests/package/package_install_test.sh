#!/usr/bin/env bash
# The Debian packages as an operator gets them. Packs this build with CPack, checks the packages
# with lintian and the AppStream entry with appstreamcli, installs them with apt-get, and then,
# as an ordinary user (nobody) in a scratch folder of its own:
#   - the installed vexa-update-cli programs the installed vexa-sim across two network namespaces
#     (the boot server's ports 67 and 69 need the capability the postinst gave), and the five
#     images the simulator received equal the files; a copy without the capability is refused
#     with a message naming CAP_NET_BIND_SERVICE;
#   - the installed dialog starts under Xvfb, holding the capability (so in the loader's secure
#     mode), and its window appears;
# and as root: man finds the pages, the completion offers the sub-commands and their options, and
# dpkg --purge leaves none of the packages' files behind.
# Usage: package_install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/netns.sh"
started=$SECONDS

FAIL_SHOW=()  # each failure shows what it needs itself

if [[ $(id -u) -ne 0 ]]; then
  skip "installing a package needs root (CI runs as root)"
fi
for tool in cpack apt-get dpkg lintian appstreamcli getcap setpriv xvfb-run xwininfo man flock \
  timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

# One package test on the machine at a time, whichever build folder it runs from.
exec 9>"${TMPDIR:-/tmp}/vexa-package-test.lock"
flock -w 600 9 || fail "another package test held the lock for 10 minutes"
packages=(vexa-update vexa-sim)
for package in "${packages[@]}"; do
  # The second letter of the abbreviated status: n for not installed.
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  if [[ -n $status && ${status:1:1} != n ]]; then
    skip "$package is already on this machine ($status); the test installs and purges its own copy"
  fi
done

netns_test_begin
chmod 755 "$work"  # apt's download user and nobody read the packages and images from here
at_exit 'dpkg --purge "${packages[@]}" >/dev/null 2>&1'

# --- Pack and check ------------------------------------------------------------------------
timeout 300 cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/cpack" \
  -D CPACK_OUTPUT_FILE_PREFIX="$work/dist" >"$work/cpack.log" 2>&1 ||
  { show "$work/cpack.log"; fail "cpack"; }
update_deb=$(echo "$work"/dist/vexa-update_*.deb)
sim_deb=$(echo "$work"/dist/vexa-sim_*.deb)
[[ -f $update_deb && -f $sim_deb ]] ||
  { ls -l "$work/dist"; fail "cpack made no vexa-update/vexa-sim"; }

# The package's version and the programs' --version come from the same place.
version=$(dpkg-deb -f "$update_deb" Version)
[[ $("$build/bin/vexa-update-cli" --version) == "vexa-update-cli $version" ]] ||
  fail "package version $version, but the program says: $("$build/bin/vexa-update-cli" --version)"
[[ $(dpkg-deb -f "$sim_deb" Version) == "$version" ]] || fail "vexa-sim's version differs"
dpkg-deb -f "$update_deb" Depends | grep -q 'libcap2-bin' ||
  fail "vexa-update does not depend on libcap2-bin"
dpkg-deb -f "$update_deb" Depends | grep -q 'libqt6widgets6' || fail "dpkg-shlibdeps found no Qt"

# The scratch folder of the ordinary user (nobody) the programs run as.
user=$work/user
mkdir "$user"
chown 65534:65534 "$user"
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$user" "$@"; }

echo "== lintian"
as_nobody timeout 300 lintian --fail-on error "$update_deb" "$sim_deb" 2>&1 |
  tee "$work/lintian.log" || fail "lintian reports errors"

# --- Install -------------------------------------------------------------------------------
# Anything named after the utility outside dpkg's own records, before the install: the purge
# must come back to the same list (this catches what a maintainer script might leave).
# The checkout itself is left out (it may lie under /opt or /usr/local/src): the package never
# touches it, and `make check` compiles other build folders in it while this test runs.
checkout=$(cd "$here/../.." && pwd)
named_after_us() {
  find /etc /usr /opt /var -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o \
    -path /var/cache/apt -o -path "$checkout" \) -prune -o \
    \( -iname 'vexa*' -o -iname '*.vexa.*' \) -print 2>/dev/null | sort
}
named_after_us >"$work/named-before"

echo "== apt-get install $(basename "$update_deb") $(basename "$sim_deb")"
# The path-include options: a machine whose dpkg leaves out manual pages and documentation (a
# slim container image) would otherwise install the packages without them.
DEBIAN_FRONTEND=noninteractive timeout 300 apt-get install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=120 \
  -o Dpkg::Options::=--path-include=/usr/share/man/man1/vexa-* \
  -o Dpkg::Options::=--path-include=/usr/share/doc/vexa-* \
  "$update_deb" "$sim_deb" >"$work/install.log" 2>&1 ||
  { show "$work/install.log"; fail "apt-get install"; }
dpkg -L "${packages[@]}" | sort -u >"$work/installed-files"

echo "== appstreamcli validate"
timeout 60 appstreamcli validate --no-net /usr/share/metainfo/*vexa*.metainfo.xml ||
  fail "the AppStream entry does not validate"
grep -qx 'Exec=vexa-update' /usr/share/applications/vexa-update.desktop || fail "menu entry's Exec"
grep -qx 'Icon=vexa-update' /usr/share/applications/vexa-update.desktop || fail "menu entry's Icon"
grep -qx 'Exec=vexa-update --fleet' /usr/share/applications/vexa-update-fleet.desktop ||
  fail "fleet menu entry's Exec"
grep -qx 'Icon=vexa-update' /usr/share/applications/vexa-update-fleet.desktop ||
  fail "fleet menu entry's Icon"
for size in 16x16 32x32 48x48 256x256; do
  [[ -s /usr/share/icons/hicolor/$size/apps/vexa-update.png ]] || fail "no $size icon"
done
[[ -s /usr/share/icons/hicolor/scalable/apps/vexa-update.svg ]] || fail "no scalable icon"

capable=1
for program in /usr/bin/vexa-update /usr/bin/vexa-update-cli; do
  getcap "$program" | grep -q 'cap_net_bind_service=ep' || capable=0
done
if [[ $capable -eq 0 ]]; then
  grep -q 'could not give' "$work/install.log" ||
    { show "$work/install.log"; fail "the postinst neither gave the capability nor said so"; }
  echo "note: this file system holds no file capabilities; the postinst said so:"
  grep -A3 'could not give' "$work/install.log"
fi

# --- As nobody: a full update across two network namespaces ---------------------------------
mac=12-34-56-78-9A-BC
# Found by the start-up scan of the working folder, as an operator would leave them.
head -c 3000 /dev/urandom >"$user/VEXAchan_pkg.bin"
head -c 120000 /dev/urandom >"$user/VEXAmain_pkg.bin"
chmod 644 "$user"/*.bin

vexa_sim=/usr/bin/vexa-sim  # the installed one, for start_sim
# Runs a vexa-update-cli as nobody from the scratch folder; sets status.
program_as_nobody() {
  status=0
  (cd "$user" && timeout 120 ip netns exec "$HOST_NS" setpriv --reuid=65534 --regid=65534 \
    --clear-groups env HOME="$user" "$1" program --json --mac "$mac" \
    --device-ip 192.168.1.200 --local-ip 192.168.1.1) >"$work/events.json" 2>"$work/cli.log" ||
    status=$?
}

if [[ $capable -eq 1 ]]; then
  echo "== vexa-update-cli program, as nobody"
  start_sim
  program_as_nobody /usr/bin/vexa-update-cli
  [[ $status -eq 0 ]] ||
    { show "$work/events.json" "$work/cli.log" "$work/sim.log"; fail "program exited $status"; }
  for board in 1 2 3 4; do
    cmp "$user/VEXAchan_pkg.bin" "$work/received/channel$board.bin" || fail "channel board $board"
  done
  cmp "$user/VEXAmain_pkg.bin" "$work/received/main.bin" || fail "main board"
  tail -n 1 "$work/events.json" | grep -q '"event":"result".*"ok":true' ||
    { show "$work/events.json"; fail "no successful result"; }
  stop_sim

  # Without the capability the same run is refused, and says why.
  echo "== the same without the capability, as nobody"
  start_sim
  cp /usr/bin/vexa-update-cli "$user/vexa-update-cli-without-capability"
  [[ -z $(getcap "$user/vexa-update-cli-without-capability") ]] || fail "the copy kept capabilities"
  program_as_nobody "$user/vexa-update-cli-without-capability"
  [[ $status -eq 1 ]] ||
    { show "$work/events.json" "$work/cli.log"; fail "expected exit 1, got $status"; }
  grep -q 'CAP_NET_BIND_SERVICE' "$work/events.json" "$work/cli.log" ||
    { show "$work/events.json" "$work/cli.log"; fail "the refusal names no CAP_NET_BIND_SERVICE"; }
  [[ ! -e $work/received/main.bin ]] || fail "the main board was served without the capability"
  stop_sim
fi

# --- As nobody: the dialog's window under Xvfb ---------------------------------------------
echo "== vexa-update under Xvfb, as nobody"
cat >"$user/show-dialog.sh" <<'EOF'
# Starts the installed dialog, waits (at most 20 s) for its window, prints what it saw.
cd "$HOME"
/usr/bin/vexa-update >dialog.log 2>&1 &
dialog=$!
window=no
for _ in $(seq 100); do
  if xwininfo -root -tree | grep -q '"VEXA Firmware Update Utility v2.0"'; then
    window=yes
    break
  fi
  kill -0 "$dialog" 2>/dev/null || break
  sleep 0.2
done
echo "window=$window"
echo "capabilities=$(awk '/^CapEff:/ { print $2 }' "/proc/$dialog/status" 2>/dev/null)"
kill "$dialog" 2>/dev/null
wait "$dialog" 2>/dev/null
exit 0
EOF
chmod 644 "$user/show-dialog.sh"
(cd "$user" && timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$user" xvfb-run -a -s "-screen 0 1024x768x24" bash "$user/show-dialog.sh") \
  >"$work/dialog.out" 2>&1 || true
grep -qx 'window=yes' "$work/dialog.out" ||
  { show "$work/dialog.out" "$user/dialog.log"; fail "the dialog's window did not appear"; }
if [[ -s $user/dialog.log ]]; then show "$user/dialog.log"; fi
if [[ $capable -eq 1 ]]; then
  effective=$(sed -n 's/^capabilities=//p' "$work/dialog.out")
  # CAP_NET_BIND_SERVICE is capability 10.
  (((16#${effective:-0} >> 10) & 1)) ||
    { show "$work/dialog.out"; fail "the dialog ran without CAP_NET_BIND_SERVICE"; }
fi

# --- Man pages and completion --------------------------------------------------------------
echo "== man and bash completion"
for page in vexa-update vexa-update-cli vexa-sim; do
  man -w "$page" >/dev/null || fail "man -w $page finds nothing"
done
man -w vexa-update-cli | grep -q '/usr/share/man/man1/vexa-update-cli.1' ||
  fail "man -w vexa-update-cli: $(man -w vexa-update-cli)"

# Completes the words given (the last one is the word under the cursor) the way bash does.
complete_words() {
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/completions/vexa-update-cli
    function=$(complete -p vexa-update-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    "$function" vexa-update-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' completion vexa-update-cli "$@"
}
expect_words() {
  local got=$1
  shift
  for word in "$@"; do
    grep -qx -- "$word" <<<"$got" || fail "completion lacks $word; it offered: $(echo $got)"
  done
}
[[ $(complete_words "" | tr '\n' ' ') == "connect doctor fleet program recover reset-ip " ]] ||
  fail "the sub-commands offered: $(complete_words "" | tr '\n' ' ')"
[[ $(complete_words --json pro) == program ]] || fail "--json pro does not complete to program"
expect_words "$(complete_words program --)" --mac --device-ip --local-ip --main --channel \
  --boot-timeout --boards --json --verbose --log --help --version
expect_words "$(complete_words program --boards "")" 1 2 3 4 main
expect_words "$(complete_words fleet --)" --devices --jobs --report --main --channel
expect_words "$(complete_words recover --)" --mac --device-ip --local-ip --main --wait --listen \
  --devices --jobs --report
expect_words "$(complete_words doctor -)" --mac --device-ip --local-ip -v
expect_words "$(complete_words program --main "$user/VEXAm")" "$user/VEXAmain_pkg.bin"

# --- Purge -------------------------------------------------------------------------------
echo "== dpkg --purge"
timeout 120 dpkg --purge "${packages[@]}" >"$work/purge.log" 2>&1 ||
  { show "$work/purge.log"; fail "purge"; }
for package in "${packages[@]}"; do
  [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true) != ii* ]] ||
    fail "$package is still installed"
done
left=0
while read -r path; do
  [[ $path == /. ]] && continue
  if [[ -d $path && ! -L $path ]]; then
    # dpkg removes a folder it made once it is empty; one that stays empty belongs to another
    # package, or was left behind.
    if [[ -z $(ls -A "$path") ]] && ! dpkg -S "$path" >/dev/null 2>&1; then
      echo "left behind: $path/"
      left=1
    fi
  elif [[ -e $path || -L $path ]]; then
    echo "left behind: $path"
    left=1
  fi
done <"$work/installed-files"
[[ $left -eq 0 ]] || fail "dpkg --purge left files behind"
ls /var/lib/dpkg/info/vexa-update.* /var/lib/dpkg/info/vexa-sim.* >/dev/null 2>&1 &&
  fail "dpkg still holds the packages' control files"
named_after_us >"$work/named-after"
diff "$work/named-before" "$work/named-after" ||
  fail "the purge did not restore what was there before"

echo "package test took $((SECONDS - started)) s"
if [[ $capable -eq 0 ]]; then
  skip "installed, used and purged, but the run as nobody was left out: no file capabilities here"
fi
echo PASS
