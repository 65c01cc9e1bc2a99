/*
 * Holds the pieces for reading cue text into a scene set: splitting lines, matching keywords, and
 * parsing times and cue numbers. CPartCollector gathers the channels and times of one part and
 * stores them in the scene only when the part is finished, so the order of the lines within a part
 * does not matter. ResolveLinks belongs after all scenes are read, because it sorts them by number
 * and turns link numbers into offsets between positions.
 */
#include "console/exchange/cue_reading.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "console/scenes/scene_set.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"

namespace {

constexpr uint32_t kMaxCue = 99999;             // tenths
constexpr double kMaxTimePart = 1000000.0;      // keeps every time finite
constexpr char kLower = 'a' - 'A';

char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - kLower) : c; }

}  // namespace

// Takes CR, LF and CR LF as line ends. An empty line returns true with empty text; false means the
// source had nothing left, and a last line without a line end still counts.
bool ReadCueLine(LCharSrc& src, std::string& line) {
  line.clear();
  char c = 0;
  bool any = false;
  while (src.GetChar(c)) {
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      if (src.GetChar(c) && c != '\n') src.UngetChar();
      return true;
    }
    line.push_back(c);
  }
  return any;
}

// Returns the table place plus one, with 0 for no match. A word matches each entry it begins,
// regardless of ASCII case, and the first entry wins, so table order settles ambiguous
// abbreviations: with CHAN ahead of CHANNELS, "CH" finds CHAN, while "CHANNELS" is too long for it
// and finds the second.
uint32_t MatchKeyword(std::string_view word, std::span<const std::string_view> table) {
  if (word.empty()) return 0;
  for (size_t i = 0; i < table.size(); ++i) {
    const std::string_view entry = table[i];
    if (word.size() > entry.size()) continue;
    bool begins = true;
    for (size_t k = 0; k < word.size() && begins; ++k) begins = Upper(word[k]) == Upper(entry[k]);
    if (begins) return static_cast<uint32_t>(i + 1);
  }
  return 0;
}

// Reads seconds, minutes:seconds or hours:minutes:seconds, with one decimal digit. "1:30.5" gives
// 90.5 and "1:02:03" gives 3723. At the first character that does not fit, the error flag is set
// and seconds keeps what was read up to there.
SCueTime ParseCueTime(std::string_view text) {
  SCueTime time;
  size_t i = 0;
  while (i < text.size() && IsCueBlank(text[i])) ++i;
  size_t end = text.size();
  while (end > i && IsCueBlank(text[end - 1])) --end;
  double parts[3] = {0, 0, 0};  // as read, the last one the running field
  uint32_t colons = 0;
  bool digits = false;  // in the current field
  double tenths = 0;
  bool point = false;
  bool tenth_read = false;
  const auto value = [&] {
    // The running field is always seconds and the one before it minutes, so the weights depend on
    // how many colons have been read.
    double seconds = tenths / 10.0 + parts[colons];
    if (colons >= 1) seconds += parts[colons - 1] * 60.0;
    if (colons >= 2) seconds += parts[0] * 3600.0;
    return static_cast<float>(seconds);
  };
  for (; i < end; ++i) {
    const char c = text[i];
    if (IsDigitChar(c) && !point) {
      parts[colons] = std::min(parts[colons] * 10.0 + (c - '0'), kMaxTimePart);
      digits = true;
      time.any = true;
    } else if (IsDigitChar(c) && !tenth_read) {
      tenths = c - '0';
      tenth_read = true;
      time.any = true;
    } else if (c == ':' && !point && colons < 2) {
      ++colons;
      digits = false;
    } else if (c == '.' && !point && digits) {
      point = true;
    } else {
      time.error = true;
      break;
    }
  }
  time.seconds = value();
  return time;
}

std::optional<uint32_t> CueTenths(std::string_view word) {
  // Requiring a digit or point first refuses signs, blanks and words before the number scan.
  if (word.empty() || !(IsDigitChar(word[0]) || word[0] == '.')) return std::nullopt;
  const LNumScan<double> scan = ScanDouble(word);
  if (scan.length == 0 || !std::isfinite(scan.value)) return std::nullopt;
  const double tenths = std::round(scan.value * 10.0);
  // The range is tested after rounding, so 0.04 becomes 0 and is refused.
  if (tenths < 1 || tenths > kMaxCue) return std::nullopt;
  return static_cast<uint32_t>(tenths);
}

std::string CueNumberText(uint32_t tenths) { return std::string(FormatNum(tenths / 10.0, 1).View()); }

// Discards a part still being collected, so Finish has to come first if that part is to be kept.
void CPartCollector::Start(int32_t scene) {
  m_scene = scene;
  m_part = 0;
  m_channels.clear();
}

void CPartCollector::Finish(LHandler* undo, CSceneSet& set) {
  // Part 0 means that none is open, which makes a repeated Finish do nothing.
  if (m_part != 0 && m_scene >= 0 && static_cast<uint32_t>(m_scene) < set.Count()) {
    CSceneHandle scene(set.Scene(static_cast<uint32_t>(m_scene)));
    for (const uint32_t channel : m_channels) {
      // The collector counts channels from 1, the timing records from 0.
      LRecRef times(scene.GetOrAddChanTiming(undo, static_cast<int32_t>(channel) - 1));
      times.SetFloat(undo, kSctUpDelay, m_up_delay);
      times.SetFloat(undo, kSctDownDelay, m_down_delay);
      times.SetFloat(undo, kSctUpFade, m_up_fade);
      times.SetFloat(undo, kSctDownFade, m_down_fade);
    }
  }
  m_part = 0;
  m_channels.clear();
}

void CPartCollector::BeginPart(LHandler* undo, CSceneSet& set, uint32_t number) {
  // Stores the previous part before its channels and times are overwritten.
  Finish(undo, set);
  m_part = number;
  // A part starts from the times of a new scene.
  m_up_delay = m_down_delay = m_up_fade = m_down_fade = 0.0f;
}

void CPartCollector::AddChannel(uint32_t channel) {
  if (channel >= 1 && channel <= kSceneChannels) m_channels.push_back(channel);
}

void CPartCollector::SetUp(float delay, float fade) {
  m_up_delay = delay;
  m_up_fade = fade;
}

void CPartCollector::SetDown(float delay, float fade) {
  m_down_delay = delay;
  m_down_fade = fade;
}

// Sets the same fields as SetUp and SetDown, grouped by delay and fade instead of by direction.
void CPartCollector::SetDelays(float up, float down) {
  m_up_delay = up;
  m_down_delay = down;
}

void CPartCollector::SetFades(float up, float down) {
  m_up_fade = up;
  m_down_fade = down;
}

// Sorts the scenes, then links each one. The read links are keyed by record, so they still find
// their scene after it has moved. Sorting has to come first, since a stored link is an offset
// between final positions.
void ResolveLinks(LHandler* undo, CSceneSet& set, const CueLinks& links) {
  const uint32_t count = set.Count();
  struct Keyed {
    double number;
    LRec* scene;
  };
  std::vector<Keyed> order;
  order.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    LRec* scene = set.Scene(i);
    const double number = SceneNumberValue(scene->GetString(kScnNumb).View()).value_or(0.0);
    order.push_back({std::isfinite(number) ? number : 0.0, scene});
  }
  // Stable, so scenes with equal numbers keep their order; those without a usable number count as
  // 0 and come first.
  std::stable_sort(order.begin(), order.end(), [](const Keyed& a, const Keyed& b) { return a.number < b.number; });
  for (uint32_t p = 0; p < count; ++p) {
    // Places before p are already settled, so the wanted record can only be at p or behind it.
    if (set.Scene(p) == order[p].scene) continue;
    uint32_t q = p + 1;
    while (q < count && set.Scene(q) != order[p].scene) ++q;
    if (q < count) set.Move(undo, q, p);
  }
  // The first scene of each number in tenths.
  std::map<long long, uint32_t> by_tenths;
  // emplace keeps the entry that is already there, so a repeated number leads to its first scene.
  for (uint32_t p = 0; p < count; ++p) by_tenths.emplace(std::llround(order[p].number * 10.0), p);
  uint32_t higher = 0;  // the first scene with a number above scene p's
  for (uint32_t p = 0; p < count; ++p) {
    const auto read = links.find(order[p].scene);
    if (read != links.end() && read->second > 0) {
      const auto target = by_tenths.find(std::llround(static_cast<double>(read->second) * 10.0));
      if (target != by_tenths.end()) {
        set.SetLink(undo, p, static_cast<int32_t>(target->second) - static_cast<int32_t>(p));
      }
      // A read link whose number matches no scene sets nothing here and does not fall back to the
      // next cue.
      continue;
    }
    if (!(order[p].number > 0)) continue;
    // The numbers are sorted, so this mark only moves forward. For numbers 1, 1 and 2 it stops at
    // place 2 for both first scenes, giving links of +2 and +1; the last scene finds nothing
    // higher and gets none.
    higher = std::max(higher, p + 1);
    while (higher < count && !(order[higher].number > order[p].number)) ++higher;
    if (higher < count) set.SetLink(undo, p, static_cast<int32_t>(higher) - static_cast<int32_t>(p));
  }
}
