/*
 * Converts timecode fields to and from a count of units per second, and to and from text. ToUnits
 * and FromUnits are the core: SetRate and Parse pass through them in milliseconds, so both get the
 * same rounding and the same wrap at 24 hours. The two work in ten-minute blocks, which confines
 * the drop-frame correction at code 29 to the part within one block.
 */
#include "engine/timecode/time_value.h"

#include <cmath>

#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"

namespace {

constexpr uint32_t kDropFrameRate = 29;
constexpr uint64_t kBlockSeconds = 600;  // ten minutes: exact at every rate
constexpr uint64_t kDaySeconds = 86400;
// Drop-frame labels: the first minute of a ten-minute block has 1800 frames,
// the nine others 1798, starting at ;02.
constexpr uint64_t kDroppedPerMinute = 2;
constexpr uint64_t kFramesPerDropMinute = 1798;

void WriteTwoDigits(LTextWriter& out, uint32_t value) {
  if (value < 10) out.AppendChar('0');
  out.WriteText(FormatLong(static_cast<long>(value)));
}

bool IsNumberChar(char c) noexcept { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

void CTimeValue::Set(uint32_t hours, uint32_t minutes, uint32_t seconds, uint32_t frames) noexcept {
  m_hours = static_cast<uint8_t>(hours);
  m_minutes = static_cast<uint8_t>(minutes);
  m_seconds = static_cast<uint8_t>(seconds);
  m_frames = static_cast<uint8_t>(frames);
}

// The rate counts too: the same moment held at two rates is not equal.
bool CTimeValue::Equals(const CTimeValue& other) const noexcept {
  return m_rate == other.m_rate && m_hours == other.m_hours && m_minutes == other.m_minutes &&
         m_seconds == other.m_seconds && m_frames == other.m_frames;
}

uint32_t CTimeValue::EffectiveRate(uint32_t rate) noexcept {
  return rate == 1 || rate == 24 || rate == 25 || rate == 100 ? rate : 30;
}

uint32_t CTimeValue::ToUnits(uint32_t units) const noexcept {
  const uint64_t r = EffectiveRate(m_rate);
  const uint64_t u = units;
  // Half the rate is added before dividing: at rate 30 and 1000 units, frame 2 gives (15 + 2000) /
  // 30 = 67.
  const uint64_t frame_part = (r / 2 + m_frames * u) / r;  // to the nearest unit
  const uint64_t minute_in_block = m_minutes % 10;
  uint64_t inner = (minute_in_block * 60 + m_seconds) * u + frame_part;
  if (m_rate == kDropFrameRate) {
    // Takes off the labels skipped since the block began. For 00:01:00;02 in milliseconds, 60067 -
    // 66 = 60001, and the stretch below adds 60 to give 60061.
    inner -= (minute_in_block * u * kDroppedPerMinute) / 30;
    inner += inner / 1000;  // 30 labels a second are 29.97 real frames
  }
  const uint64_t whole = (uint64_t{m_hours} * 3600 + uint64_t{m_minutes} / 10u * kBlockSeconds) * u;
  return static_cast<uint32_t>(whole + inner);
}

void CTimeValue::FromUnits(uint32_t value, uint32_t units) noexcept {
  m_hours = m_minutes = m_seconds = m_frames = 0;
  if (units == 0) return;
  const uint64_t r = EffectiveRate(m_rate);
  const uint64_t u = units;
  // Half a frame is added so that the truncating divisions below give the nearest frame: at rate
  // 30, 33 ms becomes 49, and 30 * 49 / 1000 is frame 1, where 33 alone would give 0.
  const uint64_t t = (value + u / (2 * r)) % (u * kDaySeconds);
  const uint64_t block = t / (u * kBlockSeconds);
  const uint64_t rem = t % (u * kBlockSeconds);
  m_hours = static_cast<uint8_t>(block / 6);
  const uint64_t tens = (block % 6) * 10;
  if (m_rate != kDropFrameRate) {
    const uint64_t s = rem / u;
    m_minutes = static_cast<uint8_t>(tens + s / 60);
    m_seconds = static_cast<uint8_t>(s % 60);
    m_frames = static_cast<uint8_t>(r * (rem % u) / u);
    return;
  }
  // Undoes the stretch of ToUnits before counting frames: 60061 ms, 60077 with the half frame,
  // shrinks to 60016 and gives frame 1800, which becomes 00:01:00;02 below.
  const uint64_t n = (rem * 1000 / 1001 * 30) / u;  // frame number within the block
  // Labels ;00 and ;01 exist only in the block's first minute, and the unsigned subtraction below
  // would wrap for them.
  if (n < kDroppedPerMinute) {
    m_minutes = static_cast<uint8_t>(tens);
    m_frames = static_cast<uint8_t>(n);
    return;
  }
  // Without those two frames the first minute is 1798 frames long like the others, so one division
  // finds the minute; adding 2 back gives the label.
  const uint64_t minute = (n - kDroppedPerMinute) / kFramesPerDropMinute;
  const uint64_t label = (n - kDroppedPerMinute) % kFramesPerDropMinute + kDroppedPerMinute;
  m_minutes = static_cast<uint8_t>(tens + minute);
  m_seconds = static_cast<uint8_t>(label / 30);
  m_frames = static_cast<uint8_t>(label % 30);
}

void CTimeValue::SetRate(uint32_t rate) noexcept {
  if (rate == m_rate) return;
  // Must be read before the rate changes, since ToUnits interprets the frames by m_rate. Frame 12
  // at 25 is 480 ms and becomes frame 14 at 30.
  const uint32_t ms = ToUnits(1000);
  m_rate = rate;
  FromUnits(ms, 1000);
}

void CTimeValue::Format(LTextWriter& out) const {
  WriteTwoDigits(out, m_hours);
  out.AppendChar(':');
  WriteTwoDigits(out, m_minutes);
  out.AppendChar(':');
  WriteTwoDigits(out, m_seconds);
  if (m_rate == 1) return;
  out.AppendChar(m_rate == 100 ? '.' : ':');
  WriteTwoDigits(out, m_frames);
}

// In "1::5" the first colon goes with the 1 and the second skips the minutes, so the 5 lands in
// the seconds.
int CTimeValue::ReadFields(std::string_view text, double (&fields)[4]) {
  int sign = 1;
  if (!text.empty() && text.front() == '-') {
    sign = -1;
    text.remove_prefix(1);
  }
  for (double& value : fields) value = 0;
  size_t field = 0;
  size_t at = 0;
  while (at < text.size() && field < 4) {
    const char c = text[at];
    if (IsNumberChar(c)) {
      size_t end = at;
      while (end < text.size() && IsNumberChar(text[end])) ++end;
      fields[field++] = ScanDouble(text.substr(at, end - at)).value;
      at = end;
      if (at < text.size() && text[at] == ':') ++at;  // ends this number's field only
    } else {
      if (c == ':') ++field;  // an empty field
      ++at;
    }
  }
  return sign;
}

int CTimeValue::Parse(std::string_view text) {
  double fields[4];
  const int sign = ReadFields(text, fields);
  const uint32_t r = EffectiveRate(m_rate);
  double total = fields[0] * 3600 + fields[1] * 60 + fields[2] + fields[3] / r;
  // Wrapped into one day before the conversion to whole milliseconds, which
  // could not hold a longer total.
  total = std::isfinite(total) ? std::fmod(std::fabs(total), static_cast<double>(kDaySeconds)) : 0;
  const auto ms = static_cast<uint32_t>(total * 1000);
  const uint32_t rate = m_rate;
  // The text names a label, not real time: converted at 29, "00:05:00:00" would come back as
  // 00:04:59;29. On the plain grid it keeps its minute, and the step below moves it to ;02.
  if (m_rate == kDropFrameRate) m_rate = 30;  // read on the plain 30-frame grid
  FromUnits(ms, 1000);
  m_rate = rate;
  if (m_rate == kDropFrameRate && m_seconds == 0 && m_minutes % 10 != 0 && m_frames <= 2) {
    m_frames = 2;  // a dropped label moves to the first existing frame
  }
  return sign;
}
