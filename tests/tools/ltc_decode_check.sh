#!/usr/bin/env bash
# Linear timecode written by libltc's encoder (ltc-make) decodes to the frames
# written, each labelled with the stream's rate, every frame after the first
# sync word (the first frame precedes it): 24, 25, 29.97 drop-frame and 30
# fps at 8, 11.025, 12, 16, 44.1 and 48 kHz, both polarities, 6 dB up and
# down, with noise, resampled and as stereo 24-bit. libltc's own decoder agrees frame by frame.
# Reversed tape and silence yield nothing. Drop-outs of 20 ms to 2 s, and
# stale blocks replayed by an audio stack (with noise or without), yield no
# time that was not written; after a drop-out the first frame whose sync word
# follows it is read (the one before it cannot be, as with libltc). A crackle
# of noise costs at most the frame it cut and one more, and periods of audio
# played again never step the time back.
# Files that are not PCM at a real rate are refused with a reason.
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
# The low rates of telephony and headsets: a 30 fps cell is 3.3 samples at 8 kHz.
for fps in 24 25 29.97 30; do
  for rate in 8000 11025 12000 16000; do
    "$make" --fps "$fps" --rate "$rate" --seconds 3 ltc.wav | tail -n +2 > expected.txt
    "$tool" ltc decode ltc.wav > read.txt
    diff -q expected.txt read.txt > /dev/null ||
      fail "$fps fps $rate Hz: $(wc -l < read.txt) of $(wc -l < expected.txt) frames read: $(diff expected.txt read.txt | head -3 | tr '\n' ' ')"
  done
done
# Only times that were written: every line read is a line written.
only_written() { ! grep -vxFf written.txt read.txt > /dev/null; }
for fps in 24 25 29.97 30; do
  for rate in 44100 48000; do
    for ms in 20 100 500 2000; do
      "$make" --fps "$fps" --rate "$rate" --seconds 3 --silence "50:$ms" dropout.wav > written.txt
      "$tool" ltc decode dropout.wav > read.txt
      only_written || fail "$fps fps $rate Hz, $ms ms drop-out: $(grep -vxFf written.txt read.txt | head -2 | tr '\n' ' ')"
      # Frame 49 (line 50) goes before the drop-out; 51 (line 52) is the first after it that can be read.
      next="$(grep -A1 -xF "$(sed -n 50p written.txt)" read.txt | sed -n 2p)"
      [ "$next" = "$(sed -n 52p written.txt)" ] || fail "$fps fps $rate Hz, $ms ms drop-out: '$next' came first after it"
    done
  done
done
# Never a step back: each line read lies after the one before it in the list written.
in_order() { awk 'NR == FNR { at[$0] = NR; next } { if (at[$0] < last) exit 1; last = at[$0] }' written.txt read.txt; }
# A crackle (noise in place of the code) costs at most the frame it cut and
# one more: the second frame after the one in which the noise ends is read.
for fps in 24 25 29.97 30; do
  for rate in 44100 48000; do
    for crackle in 2000:20:1600 2010:100:32767; do
      "$make" --fps "$fps" --rate "$rate" --seconds 4 --crackle "$crackle" crackle.wav > written.txt
      "$tool" ltc decode crackle.wav > read.txt
      only_written && in_order || fail "$fps fps $rate Hz, crackle $crackle: $(tr '\n' ' ' < read.txt | cut -c1-200)"
      ends="$(echo "$crackle" | awk -F: -v fps="$fps" '{ if (fps == 29.97) fps = 30000 / 1001; print int(($1 + $2) * fps / 1000) }')"
      due="$(sed -n "$((ends + 3))p" written.txt)"
      grep -qxF "$due" read.txt || fail "$fps fps $rate Hz, crackle $crackle: $due not read"
    done
  done
done
for fps in 25 30; do
  for block in 2048 4096; do
    "$make" --fps "$fps" --rate 48000 --seconds 8 --repeat "$block:10:1" repeated.wav > written.txt
    "$tool" ltc decode repeated.wav > read.txt
    only_written && in_order || fail "$fps fps, $block-sample periods again: $(grep -vxFf written.txt read.txt | head -2 | tr '\n' ' ')"
  done
done
"$make" --fps 25 --rate 48000 --seconds 8 ltc.wav > /dev/null
sox -n -r 48000 -c 1 -b 16 noise.wav synth 9 whitenoise vol 0.05
for seed in 1 2; do
  "$make" --fps 25 --rate 48000 --seconds 8 --repeat "512:10:$seed" repeated.wav > written.txt
  sox -m repeated.wav noise.wav noisy.wav trim 0 8
  for variant in repeated noisy; do
    "$tool" ltc decode "$variant.wav" > read.txt
    only_written || fail "stale blocks, seed $seed, $variant: $(grep -vxFf written.txt read.txt | head -2 | tr '\n' ' ')"
    [ "$(wc -l < read.txt)" -gt 66 ] || fail "stale blocks, seed $seed, $variant: only $(wc -l < read.txt) frames read"
  done
done

# A header the decoder would misread is refused, saying why. The canonical
# header: the rate at byte 24, the data chunk's length at byte 40.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
patched() {  # OFFSET VALUE: ltc.wav with a 32-bit field replaced, as bad.wav
  cp ltc.wav bad.wav
  printf "$(le32 "$2")" | dd of=bad.wav bs=1 seek="$1" conv=notrunc status=none
}
refused() {  # WHAT TEXT
  if "$tool" ltc decode bad.wav > read.txt 2> said.txt; then
    fail "$1 was decoded"
  elif [ -s read.txt ] || ! grep -q "$2" said.txt; then
    fail "$1: '$(cat said.txt)'"
  fi
}
for rate in 0 1 2147483648; do
  patched 24 "$rate"
  refused "a sample rate of $rate Hz" "sample rate of $rate Hz"
done
patched 40 0
refused "an empty data chunk" "holds no samples"
patched 40 2147483648
refused "a 2 GB data chunk in a short file" "cut short"
sox -n -r 48000 -c 1 -e floating-point -b 32 bad.wav trim 0 1
refused "float samples" "integer PCM"

sox -n -r 48000 -c 1 -b 16 silence.wav trim 0 2
[ -z "$("$tool" ltc decode silence.wav)" ] || fail "silence gave times"
[ "$failed" = 0 ] && echo "all LTC files decoded as written"
