#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, and nothing when all are
# already there. Runs as root, or through sudo when it is available. With arguments, only those
# packages of the list (`make format-check` asks for clang-format alone); with --demo, only what
# `make demo` needs to build and run the command line and the simulator; with --build, only what
# `make build` needs to compile everything (`make check` installs the rest while it compiles).
# Usage: install-deps.sh [--demo | --build | PACKAGE...]
set -euo pipefail

packages=(
  # The build: the compiler (and dpkg-shlibdeps, for the packages' dependencies), CMake and
  # Ninja, and ccache, which the build compiles through when it is installed
  # (cmake/Ccache.cmake), so a rebuild or a fresh clone is quick.
  build-essential cmake ninja-build ccache
  # The dialog: Qt 6 and its moc (qt6-base-dev-tools); libgl-dev for Qt6Gui's CMake files, which
  # look for OpenGL.
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # The command line's options; the tests' framework.
  libcli11-dev libgtest-dev
  # The format check.
  clang-format
  # Network namespaces for the end-to-end tests, the demo and the benchmarks (ip); setpriv and
  # flock for the end-to-end and package tests, taskset for the benchmarks, script (bsdutils) for
  # the fleet's live view under a pseudo-terminal; Xvfb and the xauth that xvfb-run needs, for
  # the package test's dialog; curl as the TFTP client of a boot server test and of the boot
  # server benchmark, whose other server is tftpd-hpa.
  iproute2 util-linux bsdutils xvfb xauth curl tftpd-hpa
  # The fuzz build: clang++ with -fsanitize=fuzzer. Its runtimes (libclang-rt-14-dev, which has
  # libFuzzer's) are only recommended by clang, so they are named.
  clang libclang-rt-14-dev
  # JSON for the command line's output and for reading the firewall's rules; nft itself, which
  # the network doctor reads the rules with (and its test sets a rule with).
  nlohmann-json3-dev nftables
  # The fleet test reads the command line's JSON lines with jq; the fleet benchmark measures the
  # command line's peak memory with GNU time; a benchmark counts the command line's system calls
  # with strace.
  jq time strace
  # The dialog's icon (Qt SVG), and what the build makes of it and of the programs for installing:
  # the hicolor PNGs (rsvg-convert) and the man pages (help2man).
  qt6-svg-dev librsvg2-bin help2man
  # The package test: setcap for the package's postinst, lintian, the AppStream validator, man,
  # and xwininfo to see the installed dialog's window.
  libcap2-bin lintian appstream man-db x11-utils
  # The Windows build: the mingw-w64 cross compiler (the posix thread model, which std::thread
  # needs), GoogleTest's sources to build it for Windows, Wine to run the Windows programs and
  # tests, and zip for the Windows release; icotool (icoutils), which packs the Windows dialog's
  # icon from the PNGs made of its SVG, and netpbm, which turns the Windows dialog's screenshot
  # into a PNG.
  g++-mingw-w64-x86-64-posix googletest wine wine64 zip icoutils netpbm
  # The desktop fonts the dialog's layout test lays the dialog out in (DejaVu Sans, Noto Sans,
  # Cantarell, Liberation Sans): the user-interface fonts technicians' desktops use.
  fonts-dejavu-core fonts-noto-core fonts-cantarell fonts-liberation2
  # The Adwaita styles (light and dark) of GNOME desktops, which the dialog's fit test lays the
  # MAC field out in beside Qt's own Fusion.
  adwaita-qt6
  # The Ansible role for fleets at several sites (deploy/ansible): ansible-playbook and
  # ansible-lint on the controller; python3-apt, which the role's package install uses on a
  # station; and the SSH server its test starts in each station's network namespace, with keys
  # only (the package's own service is kept from starting by the policy below).
  ansible-core ansible-lint python3-apt openssh-server
)

# The demo: the compiler, CMake, Ninja and ccache, the command line's libraries (CLI11 and the
# JSON library the core reads the firewall's rules with), and ip for its network namespaces.
demo_packages=(build-essential cmake ninja-build ccache libcli11-dev nlohmann-json3-dev iproute2)

# The normal build with the dialog, the tests, the benchmarks and the installable files: the
# demo's, Qt (with its SVG module and moc), GoogleTest, and the tools that make the man pages and
# the icons.
build_packages=("${demo_packages[@]}" qt6-base-dev qt6-base-dev-tools libgl-dev libgtest-dev
  qt6-svg-dev librsvg2-bin help2man)

case "${1:-}" in
  --demo) set -- "${demo_packages[@]}" ;;
  --build) set -- "${build_packages[@]}" ;;
esac
if [[ $# -gt 0 ]]; then
  for p in "$@"; do
    [[ " ${packages[*]} " == *" $p "* ]] ||
      { echo "install-deps: $p is not one of its packages" >&2; exit 1; }
  done
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# tftpd-hpa's package would start a TFTP service on port 69, the boot server's own port; the
# benchmark runs in.tftpd itself on a port of its own. openssh-server's would open port 22 of
# the machine; the Ansible test runs sshd inside its own namespaces. Keep services from starting
# during the install (the standard policy-rc.d hook), unless the machine already has a policy.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [[ ! -e $policy ]]; then
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod +x "$policy"
  made_policy=1
fi
trap '[[ $made_policy -eq 1 ]] && "${sudo[@]}" rm -f "$policy"' EXIT
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
# Nor at the next boot: an SSH server installed here only for the test is left disabled, so the
# machine takes no logins it did not take before.
if [[ " ${missing[*]} " == *" openssh-server "* ]]; then
  "${sudo[@]}" systemctl disable ssh.service ssh.socket >/dev/null 2>&1 || true
fi
