/*
 * Runs a recording through one loop per editor: a CRecFileReader yields the records, the loop
 * changes a level or a time, and a CRecFileWriter encodes the result into the other stream. The
 * level editor treats each record on its own, by its time and old level. The time editor carries
 * state between records: the last time written and one held frame. A failed read skips Finish, so
 * the output then lacks its closing marker.
 */
#include "sequencing/recorder/rec_edit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "sequencing/recorder/rec_file.h"

namespace {

using Frame = std::array<uint8_t, kRecMaxFrameLength>;

bool CarriesLevels(std::span<const uint8_t> frame) noexcept { return frame.empty() || frame[0] == 0; }

// Times moved below 0 all become 0, so several records may share that stamp.
uint32_t EditStamp(int64_t ms) noexcept { return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, kRecMaxTimeMs)); }

// The weight of the new level at `t`, 0 outside (a, b).
double LevelWeight(const SRecLevelEdit& edit, int64_t t) noexcept {
  // With a start of 1000 and a fade-in of 200, a is 800 and a record at 850 weighs 0.25. A fade of
  // 0 leaves no times between a and the start, so nothing divides by it.
  const int64_t a = edit.start_ms - edit.fade_in_ms;
  const int64_t b = edit.end_ms + edit.fade_out_ms;
  if (t <= a || t >= b) return 0.0;
  if (t < edit.start_ms) return static_cast<double>(t - a) / edit.fade_in_ms;
  if (t > edit.end_ms) return static_cast<double>(b - t) / edit.fade_out_ms;
  return 1.0;
}

}  // namespace

bool RecEditLevels(LStrm& in, LStrm& out, const SRecLevelEdit& edit) noexcept {
  CRecFileReader reader(in);
  CRecFileWriter writer(out);
  const uint32_t channel = std::clamp<uint32_t>(edit.channel, 1, kRecMaxFrameLength - 1);
  const uint32_t max_level = edit.fine ? 0xFFFF : 0xFF;
  Frame frame{};
  while (reader.Next()) {
    const std::span<const uint8_t> read = reader.Frame();
    const int64_t t = reader.Time();
    const double weight = LevelWeight(edit, t);
    if (weight <= 0.0 || !CarriesLevels(read)) {
      writer.Add(read, reader.Time());
      continue;
    }
    size_t length = read.size();
    std::copy(read.begin(), read.end(), frame.begin());
    // Clears what the previous record left in the buffer: slots past this record's length count as
    // 0, and stay 0 if the edit lengthens the frame.
    std::fill(frame.begin() + length, frame.end(), 0);
    uint32_t old = frame[channel];
    if (edit.fine) old = old << 8 | (channel + 1 < frame.size() ? frame[channel + 1] : 0);
    // Held at 0 because the unsigned difference would wrap when the tolerance exceeds the
    // reference.
    const uint32_t low = edit.reference > edit.tolerance ? edit.reference - edit.tolerance : 0;
    if (edit.match && (old < low || old > edit.reference + edit.tolerance)) {
      writer.Add(read, reader.Time());
      continue;
    }
    // A level of 200 at weight 0.25 over an old level of 100 gives 50 + 75 = 125; a fraction is
    // cut off.
    const double mixed = std::min<double>(edit.level, max_level) * weight + old * (1.0 - weight);
    const uint32_t level = std::min<uint32_t>(static_cast<uint32_t>(mixed), max_level);
    if (edit.fine) {
      frame[channel] = static_cast<uint8_t>(level >> 8);
      length = std::max<size_t>(length, channel + 1);
      if (channel + 1 < frame.size()) {
        frame[channel + 1] = static_cast<uint8_t>(level);
        length = std::max<size_t>(length, channel + 2);
      }
    } else {
      frame[channel] = static_cast<uint8_t>(level);
      length = std::max<size_t>(length, channel + 1);
    }
    writer.Add(std::span<const uint8_t>(frame.data(), length), reader.Time());
  }
  return !reader.Failed() && writer.Finish();
}

bool RecEditTimes(LStrm& in, LStrm& out, const SRecTimeEdit& edit) noexcept {
  const int64_t s0 = edit.source_start_ms;
  const int64_t s1 = std::max(edit.source_end_ms, s0);
  const int64_t d0 = edit.dest_start_ms;
  const int64_t d1 = std::max(edit.dest_end_ms, d0);
  const int64_t end_point = std::max<int64_t>(edit.settle_ms, 0) + std::max(s1, d1);
  // Source 1000 to 2000 onto 3000 to 3500 gives k1 = 0.5, so 1500 moves to 3250. With keep_rest
  // and a settle time of 1000, end_point is 4500 and k2 = 1000 / 2500 = 0.4: 3000 moves to 3900,
  // and from 4500 on times stay unchanged.
  const double k1 = s1 > s0 ? static_cast<double>(d1 - d0) / static_cast<double>(s1 - s0) : 1.0;
  const double k2 = end_point > s1 ? static_cast<double>(end_point - d1) / static_cast<double>(end_point - s1) : 1.0;

  CRecFileReader reader(in);
  CRecFileWriter writer(out);
  bool written_any = false;
  int64_t last_written = 0;
  // The last frame of a run dropped for its spacing, with its new time.
  Frame held{};
  size_t held_length = 0;
  bool holding = false;
  int64_t held_time = 0;
  auto write = [&](std::span<const uint8_t> frame, int64_t time) {
    writer.Add(frame, EditStamp(time));
    last_written = time;
    written_any = true;
  };
  // Writes the held frame where it keeps order and spacing before a frame
  // at `next` (with `last`, none follows).
  auto flush_held = [&](bool last, int64_t next) {
    if (!holding) return;
    holding = false;
    // With 100 written last and a frame held at 110, the held one moves to 123. It is written if
    // the next comes at 146 or later, else dropped.
    const int64_t time = std::max(held_time, written_any ? last_written + SRecTimeEdit::kMinSpacingMs : held_time);
    if (last || time + SRecTimeEdit::kMinSpacingMs <= next) write({held.data(), held_length}, time);
  };

  while (reader.Next()) {
    const std::span<const uint8_t> frame = reader.Frame();
    const int64_t t = reader.Time();
    int64_t time = t;
    bool moved = true;
    if (t < s0) {
      if (t >= d0) continue;  // the destination covers it
      moved = false;
    } else if (t < s1) {
      time = static_cast<int64_t>(std::llround(static_cast<double>(t - s0) * k1)) + d0;
    } else if (!edit.keep_rest) {
      time = t + (d1 - s1);
    } else if (t < end_point) {
      time = static_cast<int64_t>(std::llround(static_cast<double>(t - s1) * k2)) + d1;
    }
    if (written_any) time = std::max(time, last_written);  // never out of order
    if (moved && CarriesLevels(frame) && written_any && time < last_written + SRecTimeEdit::kMinSpacingMs) {
      // Each further frame that comes too close replaces the held one, so the newest of the run
      // survives.
      std::copy(frame.begin(), frame.end(), held.begin());
      held_length = frame.size();
      held_time = time;
      holding = true;
      continue;
    }
    flush_held(false, time);
    write(frame, time);
  }
  flush_held(true, 0);
  return !reader.Failed() && writer.Finish();
}
