#!/usr/bin/env bash
# The desktop files as `cmake --install` puts them: the entry and the document
# types validate, the types name a written cue sheet (by its extension and,
# renamed, by its first bytes), the entry is the default for it, and opening
# it from the desktop runs `quorvane` with the document's path.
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
cp "$source/tests/cuesheet/document/show.dmq" "$work/show.dmq"
cp "$source/tests/cuesheet/document/show.dmq" "$work/show-without-extension"
cp "$source/tests/sequencing/chaser/three_chases.dmc" "$work/chases.dmc"
for pair in "show.dmq application/x-quorvane-cue-sheet" "show-without-extension application/x-quorvane-cue-sheet" \
            "chases.dmc application/x-quorvane-chase"; do
  set -- $pair
  got="$(xdg-mime query filetype "$work/$1")"
  [ "$got" = "$2" ] || fail "xdg-mime names $1 '$got', not '$2'"
done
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
