#!/usr/bin/env bash
# vexa-update.exe, the Windows dialog, under Wine with Xvfb in the host namespace, driven by
# dialog_driver.exe through Windows messages against the Linux vexa-sim in the device namespace:
# the opened dialog against its layout table; Connect with a device and with none; a full
# Program run (five images byte for byte); a channel board refused; closing during a run;
# Connect and Program from the keyboard alone; Browse's checks and a picked image with a name
# outside ASCII; Connect's offer to recover a main board heard in its boot loader; and Stop from
# the context menu while a run waits. With DIALOG_SCREENSHOT=FILE.png, only the full run
# is made, and the window after it is saved as FILE.png.
# Usage: dialog_e2e_test.sh WINDOWS_BIN_DIR LINUX_BIN_DIR PREPARED_WINE_PREFIX
set -euo pipefail
windows_bin=$(cd "$1" && pwd)
bin=$(cd "$2" && pwd)
prepared=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine.sh"
source "$here/../e2e/netns.sh"
wine_require
command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/install-deps.sh installs it)"
netns_test_begin

# The Wine server opens the program's sockets in the namespace it was started in, so the prefix
# (hard links: no copying) gets a server of its own, started inside the host namespace.
prefix="$work/wine-dialog"
cp -al "$prepared" "$prefix"
export WINEPREFIX=$prefix
at_exit "wine_stop '$prefix'"

# A screen of its own in the host namespace, and Wine's windows on one virtual desktop drawn by
# Wine itself, title bars and all: no window manager is needed for focus and frames.
ip netns exec "$HOST_NS" Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 \
  3>"$work/display" 2>"$work/xvfb.log" &
at_exit "kill $! 2>/dev/null"
wait_for_line "$work/display" "[0-9]" 30 || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"
in_host "$WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
in_host "$WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 800x500 /f \
  >/dev/null 2>&1

# The images lie in the folder the dialog starts in, C:\VEXA, with names outside ASCII.
images="$prefix/drive_c/VEXA"
mkdir "$images" "$work/empty"
head -c 6000 /dev/urandom >"$images/VEXAchan_Prüfstand.bin"
head -c 250000 /dev/urandom >"$images/VEXAmain_Größe.bin"
windows_path() { local path=${1//\//\\}; echo "Z:$path"; }
program=$(windows_path "$windows_bin/vexa-update.exe")

# drive FOLDER SCENARIO [ARGUMENT]: the driver in FOLDER, its report in $work/driver.out.
drive() {
  local folder=$1 status=0
  shift
  (cd "$folder" && timeout 600 ip netns exec "$HOST_NS" "$WINE64" \
    "$windows_bin/dialog_driver.exe" "$1" "$program" "${@:2}") >"$work/driver.out" 2>&1 ||
    status=$?
  tr -d '\r' <"$work/driver.out" >"$work/driver.txt"
  if [[ $status -ne 0 ]]; then
    grep -v '^ok: ' "$work/driver.txt" || true
    fail "scenario $1 exited $status"
  fi
  echo "scenario $1: $(grep -c '^ok: ' "$work/driver.txt") checks held"
}
FAIL_SHOW=(sim.log xvfb.log)

same_images() {
  for board in 1 2 3 4; do
    cmp "$images/VEXAchan_Prüfstand.bin" "$work/received/channel$board.bin" ||
      fail "channel $board"
  done
  cmp "$images/VEXAmain_Größe.bin" "$work/received/main.bin" || fail "main board"
}

if [[ -n ${DIALOG_SCREENSHOT:-} ]]; then
  start_sim
  drive "$images" screenshot "$(windows_path "$work/dialog.bmp")"
  bmptopnm "$work/dialog.bmp" 2>/dev/null | pnmtopng -compression 9 >"$DIALOG_SCREENSHOT"
  echo "$DIALOG_SCREENSHOT"
  exit 0
fi

drive "$work/empty" controls
drive "$work/empty" connect-none

start_sim
drive "$images" connect-found
drive "$images" program
same_images
stop_sim

# The 4th data command of channel board 2 refused with code 3: its label tells, the run goes on.
start_sim --refuse 1:data:4:3
drive "$images" program 'DONE!,ERR_DNLD103,DONE!,DONE!,DONE!'
stop_sim

# A slow device, so that the run is still under way when the window is closed.
start_sim --lose-link-rate 0.2 --seed 7
drive "$images" close-during-run
stop_sim

start_sim
drive "$images" keyboard
same_images
stop_sim

# Browse: a short main image refused, a missing one reported, then one in another folder with a
# name outside ASCII, which Program serves.
picked="$prefix/drive_c/Bilder"
mkdir "$picked"
head -c 50 /dev/urandom >"$picked/klein.bin"
head -c 180000 /dev/urandom >"$picked/Ärger_VEXAmain.bin"
start_sim
drive "$images" browse 'C:\Bilder\klein.bin' 'C:\Bilder\fehlt.bin' 'C:\Bilder\Ärger_VEXAmain.bin'
cmp "$picked/Ärger_VEXAmain.bin" "$work/received/main.bin" || fail "the picked main image"
stop_sim

# A main board left in its boot loader: Connect hears it, and Yes to the offer recovers it.
start_sim --in-boot-loader --bootp-interval 0.5
drive "$images" recover-offer
cmp "$images/VEXAmain_Größe.bin" "$work/received/main.bin" || fail "the recovered main image"
stop_sim
# Stop from the context menu while the boot server waits for a read request that never comes.
start_sim --silent-after-bootp
drive "$images" stop-from-menu
stop_sim
echo PASS
