#!/usr/bin/env bash
# Two checks over the source tree (ROOT, the repository by default), each
# failing the run with the file and line of every fault:
#
# Layering: the subsystem libraries follow their order (foundation, script,
# ui, engine, console, equipment, remote, cuesheet, sequencing, levels) and a
# library never includes a header of a later one; the platform interfaces
# (the concept folders of platform/: windows/, drawing/, text/...) sit below
# all of them and include none; Qt headers appear only in platform/qt/ (and in
# tests/, whose Qt programs drive the Qt backend); the system device
# libraries' headers (libusb, ALSA, D-Bus) appear only in platform/linux/ (and tests/); a
# platform backend (one of
# the folders platform/headless/, platform/qt/ and platform/linux/) is
# included only by app/, tests/, bench/ and by itself.
#
# Locale: number texts must go through the number module
# (foundation/text/numbers.h), because printf's float conversions and the
# strtod/strtol/atoi family follow the process locale, which Qt sets from the
# desktop (a German desktop writes and reads "2,5"). Fails, listing each
# place, when product code above platform/ calls a printf-family function
# with a float conversion on the same line, or any strto*/ato*/sto*/scanf
# reader, outside the number module. Comments are ignored.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

mapfile -t sources < <(find . -path ./build -prune -o -path './build-*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print | sed 's#^\./##' | sort)
if [[ ${#sources[@]} -gt 0 ]]; then
  perl -e '
    my @order = qw(foundation script ui engine console equipment remote cuesheet sequencing levels);
    my %rank; @rank{@order} = (1 .. @order);
    my %backend = map { $_ => 1 } qw(headless qt linux);
    my $bad = 0;
    for my $file (@ARGV) {
      my ($top, $second) = split m{/}, $file;
      my $is_backend_file = ($top eq "platform" && defined $second && $backend{$second});
      my $own_rank = exists $rank{$top} ? $rank{$top} : ($top eq "platform" && !$is_backend_file ? 0 : undef);
      my $may_use_backends = ($top eq "app" || $top eq "tests" || $top eq "bench");
      my $may_use_qt = ($file =~ m{^platform/qt/} || $top eq "tests");
      my $may_use_devices = ($file =~ m{^platform/linux/} || $top eq "tests");
      open(my $in, "<", $file) or die "$file: $!";
      while (my $line = <$in>) {
        next unless $line =~ m{^\s*#\s*include\s*([<"])([^>"]+)[>"]};
        my $path = $2;
        if ($1 eq "<" && $path =~ m{^Qt|^Q[A-Z][A-Za-z]*(?:$|/|\.h$)} && !$may_use_qt) {
          print STDERR "$file:$.: Qt header outside platform/qt/: $line";
          $bad = 1;
          next;
        }
        if ($1 eq "<" && $path =~ m{^libusb(?:-1\.0/|\.h$)} && !$may_use_devices) {
          print STDERR "$file:$.: libusb header outside platform/linux/: $line";
          $bad = 1;
          next;
        }
        if ($1 eq "<" && $path =~ m{^xcb/} && !$may_use_devices && !$may_use_qt) {
          print STDERR "$file:$.: xcb header outside platform/linux/ and platform/qt/: $line";
          $bad = 1;
          next;
        }
        if ($1 eq "<" && $path =~ m{^alsa/} && !$may_use_devices) {
          print STDERR "$file:$.: ALSA header outside platform/linux/: $line";
          $bad = 1;
          next;
        }
        if ($1 eq "<" && $path =~ m{^dbus/} && !$may_use_devices) {
          print STDERR "$file:$.: D-Bus header outside platform/linux/: $line";
          $bad = 1;
          next;
        }
        my ($inc_top) = split m{/}, $path;
        if ($inc_top eq "platform" && $path =~ m{^platform/([^/]+)/} && $backend{$1}) {
          my $backend = $1;
          my $own_backend = ($file =~ m{^platform/\Q$backend\E/});
          if (!$may_use_backends && !$own_backend) {
            print STDERR "$file:$.: platform backend platform/$backend/ included outside app/, tests/ and bench/: $line";
            $bad = 1;
          }
          next;
        }
        next unless defined $own_rank && exists $rank{$inc_top};
        if ($rank{$inc_top} > $own_rank) {
          my $who = $own_rank == 0 ? "platform interface" : "library $top";
          print STDERR "$file:$.: $who includes a header of the later library $inc_top: $line";
          $bad = 1;
        }
      }
      close($in);
    }
    exit $bad;
  ' "${sources[@]}" || {
    echo "lint: layering faults (see above)" >&2
    exit 1
  }
fi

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
