#!/usr/bin/env bash
# Installs what building and testing Quorvane needs on Debian 12, and only what
# is missing: one `apt-get update`, then one install of the missing packages.
# Also generates the de_DE.UTF-8 locale the test suite runs under. Two runs at
# once take turns, and apt waits for the package manager's lock.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config mold
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libusb-1.0-0-dev libasound2-dev libltc-dev libdbus-1-dev libxcb1-dev
  locales fonts-dejavu-core fonts-dejavu-extra iproute2 util-linux
  socat curl liblo-tools python3-liblo
  mpv mpv-mpris playerctl sox dbus
  ola tshark chromium xvfb xdotool openbox
  unicode-data python3 bzip2 libxml2-utils
  desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin
)
# The MIDI peers the alsa-labelled test drives, only where there is a
# sequencer to drive them on.
if [ -e /dev/snd/seq ]; then packages+=(alsa-utils); fi

# --clang: clang 16 for the compile check; --fuzz: with its fuzzer runtime.
case "${1:-}" in
  --clang) packages+=(clang-16) ;;
  --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
esac

sudo_cmd=()
if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi

missing=()
find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
}
has_locale() { locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; }

find_missing
if [ "${#missing[@]}" -eq 0 ] && has_locale; then exit 0; fi

# Another run of this script (scripts/run.sh and scripts/test.sh started
# together in two terminals) may be installing right now: wait for it, then
# look again. apt-get update does not wait for the package lists' lock of
# another update, so the two must not run at once.
lock="${TMPDIR:-/tmp}/quorvane-install-deps.lock"
if exec 9>>"$lock" 2>/dev/null; then
  if ! flock -n 9; then
    echo "Waiting for another install of Quorvane's build dependencies..."
    flock -w 900 9 || true
  fi
  find_missing
fi

# apt waits up to 5 minutes for the package manager's lock held by another
# program (an unattended upgrade, say) rather than failing at once.
apt_get=(apt-get -o DPkg::Lock::Timeout=300)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" "${apt_get[@]}" update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi

if ! has_locale; then
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
