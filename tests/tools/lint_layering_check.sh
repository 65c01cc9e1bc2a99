#!/usr/bin/env bash
# Runs scripts/lint.sh over scratch trees: a clean one passes; each tree with
# one planted layering fault is refused, naming the file and line.
set -euo pipefail
lint="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

clean_tree() {
  local dir="$1"
  mkdir -p "$dir"/{foundation/text,engine/net,ui,app,tests/ui,bench,platform/headless,platform/qt,platform/linux,platform/system,platform/windows}
  printf '#pragma once\n' >"$dir/foundation/text/lstr.h"
  printf '#include "foundation/text/lstr.h"\n' >"$dir/engine/net/udp_port.h"
  printf '#include "foundation/text/lstr.h"\n#include <vector>\n' >"$dir/ui/pane.h"
  printf '#pragma once\n' >"$dir/platform/system/event_loop.h"
  printf '#include "platform/system/event_loop.h"\n' >"$dir/platform/windows/desktop.h"
  printf '#include "platform/windows/desktop.h"\n' >"$dir/ui/window.h"
  printf '#include "platform/system/event_loop.h"\n#include <libusb-1.0/libusb.h>\n#include <alsa/asoundlib.h>\n#include <dbus/dbus.h>\n' >"$dir/platform/linux/usb_linux.cpp"
  printf '#include "platform/system/event_loop.h"\n#include "foundation/text/lstr.h"\n' >"$dir/platform/headless/headless_loop.h"
  printf '#include "platform/headless/headless_loop.h"\n' >"$dir/platform/headless/headless_loop.cpp"
  printf '#include <QWidget>\n#include <QtGui/QPainter>\n#include <xcb/xcb.h>\n' >"$dir/platform/qt/qt_window.cpp"
  printf '#include "platform/headless/headless_loop.h"\n#include "engine/net/udp_port.h"\n' >"$dir/app/main.cpp"
  printf '#include <QTest>\n#include "platform/qt/qt_window.h"\n#include "ui/pane.h"\n' >"$dir/tests/ui/pane_offscreen_test.cpp"
  printf '#include <libusb-1.0/libusb.h>\n#include <alsa/asoundlib.h>\n#include <dbus/dbus.h>\n' >"$dir/tests/platform_usb_test.cpp"
  printf '#include "platform/headless/headless_loop.h"\n' >"$dir/bench/bench_x.cpp"
}

clean_tree "$scratch/clean"
if ! "$lint" "$scratch/clean" 2>"$scratch/clean.err"; then
  echo "the clean tree was refused:"; cat "$scratch/clean.err"; exit 1
fi

failures=0
# name | file to plant | its text | what the message must say
while IFS='|' read -r name file text expect; do
  tree="$scratch/$name"
  clean_tree "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '// planted\n%b\n' "$text" >"$tree/$file"
  if "$lint" "$tree" 2>"$tree.err"; then
    echo "$name: not refused"; failures=1
  elif ! grep -q "^$file:2: .*$expect" "$tree.err"; then
    echo "$name: refused without naming $file:2 and \"$expect\":"; cat "$tree.err"; failures=1
  fi
done <<'CASES'
upward_include|foundation/text/lstr_ops.cpp|#include "engine/net/udp_port.h"|later library engine
ui_includes_engine|ui/list.cpp|#include "engine/net/udp_port.h"|later library engine
interface_includes_library|platform/system/clipboard.h|#include "foundation/text/lstr.h"|platform interface includes
qt_outside_platform|engine/net/udp_port.cpp|#include <QUdpSocket>|Qt header outside platform/qt/
qt_module_path_outside_platform|ui/draw.cpp|#include <QtGui/QPainter>|Qt header outside platform/qt/
backend_in_library|ui/window.cpp|#include "platform/headless/headless_loop.h"|platform backend platform/headless/
backend_in_other_backend|platform/qt/qt_loop.cpp|#include "platform/headless/headless_loop.h"|platform backend platform/headless/
linux_backend_in_library|engine/net/udp_port.cpp|#include "platform/linux/usb_linux.h"|platform backend platform/linux/
linux_backend_in_qt_backend|platform/qt/qt_usb.cpp|#include "platform/linux/usb_linux.h"|platform backend platform/linux/
interface_folder_includes_backend|platform/windows/screens.h|#include "platform/qt/qt_window.h"|platform backend platform/qt/
usb_device_includes_libusb_backend|engine/usb/usb_device.cpp|#include "platform/linux/usb_libusb.h"|platform backend platform/linux/
libusb_outside_linux_backend|engine/usb/usb_device.cpp|#include <libusb-1.0/libusb.h>|libusb header outside platform/linux/
libusb_in_headless_backend|platform/headless/usb_fake.cpp|#include <libusb.h>|libusb header outside platform/linux/
alsa_outside_linux_backend|engine/midi/midi_client.cpp|#include <alsa/asoundlib.h>|ALSA header outside platform/linux/
alsa_in_headless_backend|platform/headless/midi_headless.cpp|#include <alsa/seq.h>|ALSA header outside platform/linux/
dbus_outside_linux_backend|engine/timecode/music_sync_src.cpp|#include <dbus/dbus.h>|D-Bus header outside platform/linux/
dbus_in_headless_backend|platform/headless/music_player_fake.cpp|#include <dbus/dbus-protocol.h>|D-Bus header outside platform/linux/
xcb_outside_platform|ui/window.cpp|#include <xcb/xcb.h>|xcb header outside platform/linux/ and platform/qt/
xcb_in_headless_backend|platform/headless/desktop_headless.cpp|#include <xcb/xproto.h>|xcb header outside platform/linux/ and platform/qt/
interface_folder_includes_later_library|platform/devices/usb_device.h|#include "ui/pane.h"|platform interface includes
CASES
[ "$failures" = 0 ] && echo "every planted layering fault was refused"
exit "$failures"
