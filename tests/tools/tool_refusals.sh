#!/bin/sh
# The inputs and outputs quorvane-tool must refuse, with a clear error and a
# non-zero exit, instead of blocking on them or reading them without end: a
# link to /dev/zero, a FIFO, a folder, and a sysfs attribute that is a FIFO.
# Each row runs under a timeout, so a call that blocks fails the row. A call
# that blocks never returns, while one that reads /dev/zero up to its limit
# takes seconds under ASan and many times that on a loaded machine: the limit
# is far past both.
# Usage: tool_refusals.sh TOOL SOURCE_DIR
tool="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

ln -s /dev/zero zero
mkfifo fifo
mkdir folder
"$tool" record to-xml "$source_dir/tests/fuzz/corpus/rec_reader/gold" > gold.xml || exit 1
cp -R "$source_dir/tests/tools/serial-sysfs" sysfs
rm sysfs/ttyS0/type
mkfifo sysfs/ttyS0/type

failed=0
# row NAME EXIT STDERR-PATTERN COMMAND...: the call exits with EXIT and says
# something matching STDERR-PATTERN (an extended regular expression; "-" for
# nothing at all).
row() {
  name="$1" want="$2" pattern="$3"
  shift 3
  timeout 180 "$@" > out 2> err < /dev/null
  got=$?
  if [ "$got" -eq 124 ]; then
    echo "FAIL $name: blocked (timed out)"
    failed=1
  elif [ "$got" -ne "$want" ] || { [ "$pattern" = - ] && [ -s err ]; } ||
       { [ "$pattern" != - ] && ! grep -Eq "$pattern" err; }; then
    echo "FAIL $name: exit $got (want $want), stderr: $(head -c 300 err)"
    failed=1
  else
    echo "ok   $name"
  fi
}

row chunks_dump_dev_zero       1 'zero is larger than [0-9]+ bytes'  "$tool" chunks dump zero
row record_from_xml_dev_zero   1 'zero is larger than [0-9]+ bytes'  "$tool" record from-xml zero out.doc
row defs_parse_dev_zero        1 'zero is larger than [0-9]+ bytes'  "$tool" defs parse zero
row chunks_dump_fifo           1 'fifo is a FIFO'                    "$tool" chunks dump fifo
row record_from_xml_fifo_in    1 'fifo is a FIFO'                    "$tool" record from-xml fifo out.doc
row record_to_xml_fifo         1 'fifo is a FIFO'                    "$tool" record to-xml fifo
row defs_parse_fifo            1 'fifo is a FIFO'                    "$tool" defs parse fifo
row record_from_xml_fifo_out   1 'fifo is a FIFO.*not replaced'      "$tool" record from-xml gold.xml fifo
row record_from_xml_folder_out 1 'folder is a folder.*not replaced'  "$tool" record from-xml gold.xml folder
row chunks_dump_folder         1 'folder is a folder'                "$tool" chunks dump folder
row serial_list_fifo_attribute 0 -                                   "$tool" serial list sysfs /dev
# The port whose type attribute is a FIFO is listed like a USB adapter's.
printf 'ttyACM0 /dev/ttyACM0\nttyS0 /dev/ttyS0\nttyUSB0 /dev/ttyUSB0\n' | cmp -s - out ||
  { echo "FAIL serial list printed: $(cat out)"; failed=1; }

# What was refused is left as it was, and nothing is left beside it.
[ -p fifo ] || { echo "FAIL the FIFO given as output was replaced"; failed=1; }
[ -d folder ] || { echo "FAIL the folder given as output was replaced"; failed=1; }
leftover="$(ls -A | grep -v -x -e zero -e fifo -e folder -e gold.xml -e sysfs -e out -e err)"
[ -z "$leftover" ] || { echo "FAIL files left behind: $leftover"; failed=1; }
exit "$failed"
