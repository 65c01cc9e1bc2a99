#!/bin/sh
# The text inputs of quorvane-tool read as the application reads them: a
# UTF-8 byte-order mark that an editor put at the start of a definition or an
# XML form is left out, so the marked copy gives what the plain file gives
# (same exit, same output, same document written).
# Usage: tool_text_marks.sh TOOL SOURCE_DIR
tool="$1"
source_dir="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

samples="$source_dir/resources/Equipments"
"$tool" record to-xml "$source_dir/tests/fuzz/corpus/rec_reader/gold" > gold.xml || exit 1
# marked NAME FILE: NAME holds FILE's bytes after EF BB BF.
marked() {
  printf '\357\273\277' > "$1" && cat "$2" >> "$1"
}
marked brace.qvdef "$samples/sample-moving-head.qvdef"
marked xml.qvdef "$samples/LED Bars/sample-led-bar.qvdef"
marked gold-marked.xml gold.xml

failed=0
# row NAME PLAIN MARKED COMMAND...: COMMAND run with PLAIN and with MARKED
# as its input gives exit 0 and the same output both times.
row() {
  name="$1" plain="$2" mark="$3"
  shift 3
  "$@" "$plain" > plain.out 2> plain.err
  plain_exit=$?
  "$@" "$mark" > marked.out 2> marked.err
  marked_exit=$?
  if [ "$plain_exit" -ne 0 ] || [ "$marked_exit" -ne 0 ]; then
    echo "FAIL $name: exit $plain_exit plain, $marked_exit marked: $(head -c 300 marked.err)"
    failed=1
  elif ! cmp -s plain.out marked.out; then
    echo "FAIL $name: the marked file printed"
    head -c 300 marked.out
    failed=1
  else
    echo "ok   $name"
  fi
}

row defs_parse_brace  "$samples/sample-moving-head.qvdef" brace.qvdef "$tool" defs parse
row defs_parse_xml    "$samples/LED Bars/sample-led-bar.qvdef" xml.qvdef "$tool" defs parse
row eqp_profile_brace "$samples/sample-moving-head.qvdef" brace.qvdef "$tool" eqp profile
row eqp_profile_xml   "$samples/LED Bars/sample-led-bar.qvdef" xml.qvdef "$tool" eqp profile

# An XML form with a mark writes the same record document.
if "$tool" record from-xml gold.xml plain.doc && "$tool" record from-xml gold-marked.xml marked.doc &&
   cmp -s plain.doc marked.doc; then
  echo "ok   record_from_xml"
else
  echo "FAIL record_from_xml: the marked XML form did not give the same document"
  failed=1
fi
exit "$failed"
