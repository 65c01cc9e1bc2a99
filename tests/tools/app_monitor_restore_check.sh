#!/bin/sh
# A Monitor's window comes back from a real quit and restart exactly as it
# was saved: its size (and with it the group grid), the detail strip and the
# strip's channel. The first start makes the default Monitor (4 x 2 groups);
# its preference keys are then set as a user leaves it (strip open at
# channel 9) with the stored size taken away, so the second start sizes it
# itself and saves it 4 x 2 with the strip. The third start must save the
# same again.
# Usage: app_monitor_restore_check.sh APP TOOL
app="$1"
tool="$2"
. "$(dirname "$0")/app_session.sh"

node=flows/flow0/modules/module0/param
# keys NAME: the Monitor's stored "wpos", "detail" and "lastdetail".
keys() {
  prefs "$1"
  grep -E "^$node/(wpos|detail|lastdetail) = " "$1.prefs" | sort
}
# width NAME: the width of the stored "wpos".
width() {
  sed -n "s|^$node/wpos = \"\\([-0-9]*\\) [-0-9]* \\([-0-9]*\\) .*|\\2 \\1|p" "$1.prefs" | awk '{print $1 - $2}'
}

run first
keys first > first.keys
grep -q "^$node/wpos = " first.prefs || { echo "first: no Monitor was saved"; cat first.prefs; exit 1; }
"$tool" prefs put "$node/detail" "1 " || exit 1
"$tool" prefs put "$node/lastdetail" "8 " || exit 1
"$tool" prefs remove "$node/wpos" || exit 1

run second
keys second > second.keys
if [ "$(width second)" != "$(width first)" ] || ! grep -q "^$node/detail = \"1 \"" second.keys ||
  ! grep -q "^$node/lastdetail = \"8 \"" second.keys; then
  echo "second: the Monitor was not saved 4 x 2 with its strip at channel 9"
  cat first.keys second.keys
  exit 1
fi

run third
keys third > third.keys
if ! cmp -s second.keys third.keys; then
  echo "third: the Monitor did not come back as it was saved"
  echo "saved:"
  cat second.keys
  echo "saved again after the restart:"
  cat third.keys
  exit 1
fi
