// A time of day or a position on a time line as timecode: a frame rate and
// hours, minutes, seconds and frames. Rate codes: 1 (whole seconds, no frame
// field), 24, 25, 29 (29.97 frames a second, drop-frame labels), 30 and 100
// (hundredths). Arithmetic uses the rate itself for 1, 24, 25 and 100, and a
// 30-frame grid for every other code, 29 included.
// Conversions count units per second (1000 milliseconds, 1024, or 1 for
// whole seconds). Every ten minutes is exactly 600 s at every rate; at 29
// the labels ;00 and ;01 of each minute not a multiple of ten are skipped and
// the count is stretched by 1001/1000 so that it is real time. Conversions
// into a value round to the nearest frame and wrap at 24 hours.
// Text: "HH:MM:SS:FF" ("HH:MM:SS.hh" at 100, "HH:MM:SS" at 1). Reading takes
// up to four numbers (hours first), a ":" after a number ends its field, a
// ":" alone skips a field, anything else is ignored; "-" first gives the
// sign. The locale never matters.
// A plain value: any thread.
#pragma once

#include <cstdint>
#include <string_view>

class LTextWriter;

class CTimeValue {
 public:
  static constexpr uint32_t kDayMs = 86400000;

  CTimeValue() noexcept = default;
  explicit CTimeValue(uint32_t rate) noexcept : m_rate(rate) {}

  // The rate code, all fields 0.
  void Init(uint32_t rate) noexcept { *this = CTimeValue(rate); }
  // Stores the fields as given.
  void Set(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames) noexcept;
  bool Equals(const CTimeValue& other) const noexcept;
  bool operator==(const CTimeValue& other) const noexcept { return Equals(other); }

  // The rate used for arithmetic: 30 for 29 and for unknown codes.
  static uint32_t EffectiveRate(uint32_t rate) noexcept;

  // The time as a count of `units` per second.
  uint32_t ToUnits(uint32_t units) const noexcept;
  // Sets the fields from such a count (nearest frame, wrapped at 24 hours);
  // 0 units per second gives the zero time.
  void FromUnits(uint32_t value, uint32_t units) noexcept;
  // Keeps the time and re-expresses the frames in the new rate.
  void SetRate(uint32_t rate) noexcept;

  void Format(LTextWriter& out) const;
  // Sets the fields from a text at the present rate; +1, or -1 when the text
  // begins with "-". A total past a day wraps into it; one that is not a
  // number at all (too long to hold) reads as 0.
  int Parse(std::string_view text);
  // The four numbers of a text as Parse reads them (hours, minutes, seconds
  // with any fraction, frames; 0 where missing), and its sign.
  static int ReadFields(std::string_view text, double (&fields)[4]);

  uint32_t Rate() const noexcept { return m_rate; }
  uint32_t Hours() const noexcept { return m_hours; }
  uint32_t Minutes() const noexcept { return m_minutes; }
  uint32_t Seconds() const noexcept { return m_seconds; }
  uint32_t Frames() const noexcept { return m_frames; }

 private:
  uint32_t m_rate = 30;
  uint8_t m_hours = 0;
  uint8_t m_minutes = 0;
  uint8_t m_seconds = 0;
  uint8_t m_frames = 0;
};
