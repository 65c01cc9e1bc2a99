#!/usr/bin/env bash
# The desktop files as `cmake --install` puts them: the entry and the document
# types validate, the types name a document of every kind (by its extension
# and, renamed, by its first bytes), the entry is the default for a cue sheet,
# and opening one from the desktop runs `quorvane` with the document's path.
# Usage: desktop_files_check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$source/resources/desktop/quorvane.desktop" || fail "the desktop entry does not validate"
xmllint --noout "$source/resources/desktop/quorvane.xml" || fail "the MIME types are not well-formed XML"

cmake --install "$build" --component desktop --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "cmake --install"; }
share="$work/prefix/share"
for file in applications/quorvane.desktop mime/packages/quorvane.xml icons/hicolor/48x48/apps/quorvane.png; do
  [ -f "$share/$file" ] || fail "not installed: share/$file"
done
[ -f "$share/mime/mime.cache" ] || fail "the install did not build the MIME database"

export XDG_DATA_HOME="$share" XDG_CONFIG_HOME="$work/config" XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$XDG_CONFIG_HOME"
# One document of every kind, each named by its extension and, copied without
# one, by its first bytes. A MIDI map is written as the MIDI window writes it.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<ZOZO_DMPS>\n<ZOZO_DMPS_spmd>\n<ZOZO_DMPT dmch="1" mode="6"/>\n</ZOZO_DMPS_spmd>\n</ZOZO_DMPS>\n' \
  >"$work/map.dmd"
kinds=(
  "tests/cuesheet/document/show.dmq application/x-quorvane-cue-sheet"
  "tests/console/scenes/two_scenes.dms application/x-quorvane-scenes"
  "tests/fuzz/corpus/equipment_doc/two_spots.dme application/x-quorvane-equipment"
  "tests/sequencing/chaser/three_chases.dmc application/x-quorvane-chase"
  "tests/fuzz/corpus/patch_doc/names.dmp application/x-quorvane-patch"
  "tests/sequencing/recorder/chase_10s.dmx application/x-quorvane-recording"
  "tests/levels/attenuator/two_curves.dma application/x-quorvane-attenuation"
  "tests/fuzz/corpus/field_view/blocks.dfv application/x-quorvane-field-view"
  "tests/fuzz/corpus/field_view/legacy.dfv application/x-quorvane-field-view"
  "$work/map.dmd application/x-quorvane-midi-map"
  "tests/fuzz/corpus/serctlr_doc/two_scenes.dsc application/x-quorvane-serial-scenes"
)
for pair in "${kinds[@]}"; do
  set -- $pair
  document="$1"
  [ "${document#/}" != "$document" ] || document="$source/$document"
  name="$(basename "$document")"
  cp "$document" "$work/kind-$name"
  cp "$document" "$work/kind-${name%.*}-without-extension"
  for file in "kind-$name" "kind-${name%.*}-without-extension"; do
    got="$(xdg-mime query filetype "$work/$file")"
    [ "$got" = "$2" ] || fail "xdg-mime names $1 as $file '$got', not '$2'"
  done
done
cp "$source/tests/cuesheet/document/show.dmq" "$work/show.dmq"
got="$(xdg-mime query default application/x-quorvane-cue-sheet)"
[ "$got" = quorvane.desktop ] || fail "the default for a cue sheet is '$got', not quorvane.desktop"

# A stand-in for the application on the PATH records what the desktop runs.
mkdir -p "$work/bin"
cat >"$work/bin/quorvane" <<STUB
#!/bin/sh
printf '%s\n' "\$@" >"$work/ran.tmp" && mv "$work/ran.tmp" "$work/ran"
STUB
chmod +x "$work/bin/quorvane"
PATH="$work/bin:$PATH" gio open "$work/show.dmq" || fail "gio open"
for _ in $(seq 1 600); do [ -f "$work/ran" ] && break; sleep 0.1; done
[ -f "$work/ran" ] || fail "opening the cue sheet from the desktop never ran quorvane"
[ "$(cat "$work/ran")" = "$work/show.dmq" ] || fail "quorvane ran with '$(cat "$work/ran")', not the document's path"
echo "desktop files: ok"
