#!/usr/bin/env bash
# Linear timecode written by libltc's encoder (ltc-make) decodes to the frames
# written, each labelled with the stream's rate, every frame after the first
# sync word (the first frame precedes it): 24, 25, 29.97 drop-frame and 30
# fps at 44.1 and 48 kHz, both polarities, 6 dB up and down, with noise,
# resampled and as stereo 24-bit. libltc's own decoder agrees frame by frame.
# Reversed tape and silence yield nothing.
# Usage: ltc_decode_check.sh QUORVANE_TOOL LTC_MAKE
set -euo pipefail
export SOX_OPTS="-V1"  # clipping at +6 dB is intended
tool="$1"
make="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for fps in 24 25 29.97 30; do
  for rate in 44100 48000; do
    # A start mid-second and across midnight at one rate, a plain one at the other.
    start=01:00:00:00
    [ "$rate" = 44100 ] && start=23:59:59:10
    {
      "$make" --fps "$fps" --rate "$rate" --start "$start" --seconds 2 ltc.wav > written.txt
      tail -n +2 written.txt > expected.txt
      "$make" --read ltc.wav | tail -n +2 > libltc.txt
      sox -n -r "$rate" -c 1 -b 16 noise.wav synth 2 whitenoise vol 0.05
      sox ltc.wav inverted.wav vol -1
      sox ltc.wav louder.wav vol 6dB
      sox ltc.wav quieter.wav vol -6dB
      sox -m ltc.wav noise.wav noisy.wav
      sox ltc.wav -c 2 -b 24 stereo24.wav
      # The level, noise and format variants at one sample rate keep the run short.
      variants="ltc inverted"
      [ "$rate" = 48000 ] && variants="ltc inverted louder quieter noisy stereo24"
      for variant in $variants; do
        "$tool" ltc decode "$variant.wav" > read.txt
        diff -q expected.txt read.txt > /dev/null || fail "$fps fps $rate Hz from $start, $variant: $(diff expected.txt read.txt | head -3 | tr '\n' ' ')"
      done
      # libltc reports a frame when its end has passed: the last one may be
      # missing from its list.
      cut -d' ' -f1 expected.txt | head -n "$(wc -l < libltc.txt)" | diff -q - libltc.txt > /dev/null ||
        fail "$fps fps $rate Hz from $start: libltc disagrees"
      [ "$(wc -l < libltc.txt)" -ge "$(($(wc -l < expected.txt) - 2))" ] || fail "$fps fps $rate Hz: libltc read too little"
      sox ltc.wav reversed.wav reverse
      [ -z "$("$tool" ltc decode reversed.wav)" ] || fail "$fps fps $rate Hz from $start: reversed tape gave times"
    }
  done
  # Resampled to the other rate.
  "$make" --fps "$fps" --rate 48000 --start 10:20:30:00 --seconds 2 ltc.wav | tail -n +2 > expected.txt
  sox ltc.wav -r 44100 resampled.wav
  "$tool" ltc decode resampled.wav | diff -q expected.txt - > /dev/null || fail "$fps fps resampled"
done
sox -n -r 48000 -c 1 -b 16 silence.wav trim 0 2
[ -z "$("$tool" ltc decode silence.wav)" ] || fail "silence gave times"
[ "$failed" = 0 ] && echo "all LTC files decoded as written"
