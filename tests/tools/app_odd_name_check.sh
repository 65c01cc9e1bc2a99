#!/bin/sh
# A document named on the command line by a name that is not UTF-8 (a
# Latin-1 "café.dmq", as a show copied from an older system or a FAT stick
# is named): the application started offscreen as a new user starts it opens
# it in the cue sheet, says nothing, and at the quit keeps that very file
# (its name's bytes escaped) as the sheet's document.
# Usage: app_odd_name_check.sh APP TOOL SHOW.dmq
app="$1"
tool="$2"
show="$3"
. "$(dirname "$0")/app_session.sh"

name="$(printf 'caf\351.dmq')"
cp "$show" "$work/$name" || exit 1
run odd "$work/$name"
prefs odd
grep -E '^cuesheet/.*caf%E9\.dmq' odd.prefs | sed 's/^cuesheet\/\([^ ]*\) = .*\/\(caf%E9\.dmq\).*/\1 \2/'
