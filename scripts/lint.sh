#!/usr/bin/env bash
# Locale lint: number texts must go through the number module
# (foundation/text/numbers.h), because printf's float conversions and the
# strtod/strtol/atoi family follow the process locale, which Qt sets from the
# desktop (a German desktop writes and reads "2,5"). Fails, listing each
# place, when product code above platform/ calls a printf-family function
# with a float conversion on the same line, or any strto*/ato*/sto*/scanf
# reader, outside the number module. Comments are ignored.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

folders=(app foundation script ui engine console equipment remote cuesheet sequencing levels)
allowed='^foundation/text/numbers\.(h|cpp)$'

existing=()
for folder in "${folders[@]}"; do
  [[ -d "$folder" ]] && existing+=("$folder")
done
[[ ${#existing[@]} -eq 0 ]] && exit 0

mapfile -t files < <(find "${existing[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) | sort | grep -Ev "$allowed" || true)
[[ ${#files[@]} -eq 0 ]] && exit 0

perl -e '
  my $printf = qr/\b(?:v?f?printf|v?sn?printf|v?dprintf|v?asprintf)\s*\(/;
  my $float = qr/%[-+ #0\x27]*(?:\d+|\*)?(?:\.(?:\d+|\*)?)?[lLq]?[fFeEgGaA]/;
  my $reader = qr/\b(?:strto(?:d|f|ld|l|ll|ul|ull|q|uq|imax|umax)(?:_l)?|ato(?:i|l|ll|f)|(?:std::)?sto(?:i|l|ll|ul|ull|f|d|ld)|v?f?scanf|v?sscanf)\s*\(/;
  my $literal = qr/"(?:\\.|[^"\\])*"|\x27(?:\\.|[^\x27\\])*\x27/;
  my $bad = 0;
  for my $file (@ARGV) {
    open(my $in, "<", $file) or die "$file: $!";
    my $in_comment = 0;
    while (my $line = <$in>) {
      my $code = $line;
      if ($in_comment) {
        if ($code =~ s{^.*?\*/}{}) { $in_comment = 0; } else { next; }
      }
      # Drop comments, keeping string and character literals (a "//" inside
      # a text is no comment).
      $code =~ s{($literal)|//.*$|/\*.*?\*/}{defined $1 ? $1 : " "}ge;
      $code =~ s{($literal)|/\*.*$}{defined $1 ? $1 : do { $in_comment = 1; "" }}ge;
      if (($code =~ $printf && $code =~ $float) || $code =~ $reader) {
        print STDERR "$file:$.: locale-dependent number text (use foundation/text/numbers.h): $line";
        $bad = 1;
      }
    }
    close($in);
  }
  exit $bad;
' "${files[@]}" || {
  echo "lint: number texts must go through foundation/text/numbers.h" >&2
  exit 1
}
