/*
 * Writes a scene list as fixed-width comma-separated text and reads such text back. On the way out
 * SceneTenths settles a distinct number for each scene, then CCmsWriter lays out the count, the
 * padded title and one block of level fields per scene. On the way in CCmsReader cuts the text at
 * its commas, and ReadSceneSetCsv tells numbers from levels purely by counting fields. Both
 * directions therefore depend on the exact number of fields, and a comma inside a field would
 * shift everything after it.
 */
#include "console/exchange/cms_text.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "console/exchange/scene_table.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/last_used.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"

namespace {

constexpr long kMaxTenths = 99999999;  // eight digits
constexpr uint32_t kCountWidth = 4;
constexpr uint32_t kNumberWidth = 8;
constexpr uint32_t kLevelWidth = 2;

class CCmsWriter {
 public:
  explicit CCmsWriter(LTextWriter& out) : m_out(out) {}

  void Field(std::string_view text) {
    m_out.WriteText(text);
    m_out.AppendChar(',');
  }
  void LineEnd() { m_out.WriteText("\r\n"); }
  void Title(std::string_view title);
  void Scene(long tenths, const uint8_t* frame);

 private:
  LTextWriter& m_out;
  // Level fields on the open row; 0 means the output stands at the start of a line.
  uint32_t m_row_fields = 0;
};

// Copies the title and pads it to exactly kCmsTitlePositions. `used` counts positions, with a CR
// LF as two. A title of 10 plain characters gets 44 spaces and a CR LF, which makes 56, and then
// three lines of 54 spaces and CR LF, which makes 224.
void CCmsWriter::Title(std::string_view title) {
  uint32_t used = 0;
  for (size_t i = 0; i < title.size() && used < kCmsTitlePositions; ++i) {
    const auto c = static_cast<unsigned char>(title[i]);
    // A comma would end the field early for the reader, so it is replaced.
    if (c == ',') {
      m_out.AppendChar('_');
      ++used;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < title.size() && title[i + 1] == '\n') ++i;
      // A line end needs two positions; with only one left a space takes it, so the total never
      // passes 224.
      if (used < kCmsTitlePositions - 1) {
        LineEnd();
        used += 2;
      } else {
        m_out.AppendChar(' ');
        ++used;
      }
    } else if (c == '\t' || c >= 32) {
      m_out.AppendChar(static_cast<char>(c));
      ++used;
    } else {
      m_out.AppendChar(' ');
      ++used;
    }
  }
  uint32_t column = used % kCmsTitleColumns;
  // In the last column a CR LF would run one position over, so a space completes the line and the
  // padding goes on from column 0.
  if (column == kCmsTitleColumns - 1) {
    m_out.AppendChar(' ');
    ++used;
    column = 0;
  }
  while (used < kCmsTitlePositions) {
    if (column + 2 < kCmsTitleColumns) {
      m_out.AppendChar(' ');
      ++used;
      ++column;
    } else {
      LineEnd();
      used += 2;
      column = 0;
    }
  }
  // Writes just the comma that ends the title field.
  Field("");
  LineEnd();
}

void CCmsWriter::Scene(long tenths, const uint8_t* frame) {
  // 512 levels make 20 full rows and one of 12, so the last row is still open here. Closing it
  // only when another scene follows lets the text end right after the last field.
  if (m_row_fields != 0) LineEnd();
  m_row_fields = 0;
  const std::string text(FormatULong(static_cast<unsigned long>(tenths)).View());
  // Zero-fills to eight digits: 15 tenths become "00000015".
  Field(std::string(kNumberWidth > text.size() ? kNumberWidth - text.size() : 0, '0') + text);
  LineEnd();
  const bool blank = frame[0] != 0;  // a block with a start code is no level frame
  for (uint32_t c = 1; c <= kSceneChannels; ++c) {
    const uint8_t percent = blank ? 0 : LevelToPercent(frame[c]);
    // Two digits reach only 99, so full level has its own mark.
    if (percent >= 100) {
      Field("FF");
    } else {
      const char pair[2] = {static_cast<char>('0' + percent / 10), static_cast<char>('0' + percent % 10)};
      Field(std::string_view(pair, 2));
    }
    if (++m_row_fields == kCmsRowFields) {
      LineEnd();
      m_row_fields = 0;
    }
  }
}

// Tenths from a number text that begins (after blanks) with an integer;
// -1 when it does not, or the value is negative or too large.
long TenthsOf(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t digit = i;
  if (digit < text.size() && (text[digit] == '+' || text[digit] == '-')) ++digit;
  if (digit >= text.size() || !IsDigitChar(text[digit])) return -1;
  // TextToDouble is given a C string, and a view need not end in a zero byte, hence the copy.
  const std::string rest(text.substr(i));
  // Further decimals are cut, not rounded: "1.29" gives 12.
  const double value = std::floor(TextToDouble(rest.c_str()) * 10.0);
  // Written as a negated test so that NaN is refused too.
  if (!(value >= 0) || value > static_cast<double>(kMaxTenths)) return -1;
  return static_cast<long>(value);
}

// Works in two passes: every readable number is claimed first, so a filled-in one cannot take a
// number that a later scene carries. Numbers "1", "" and "1" give 10, 20 and 30, the repeated one
// being treated as unreadable.
std::vector<long> SceneTenths(const CSceneSet& set) {
  std::vector<long> tenths;
  std::set<long> used;
  for (uint32_t s = 0; s < set.Count(); ++s) {
    const LRec* scene = set.Scene(s);
    const LStr number = scene->GetString(kScnNumb);
    long value = TenthsOf(number.IsEmpty() ? scene->GetString(kScnName).ToString() : number.ToString());
    if (value >= 0 && !used.insert(value).second) value = -1;
    tenths.push_back(value);
  }
  long free = 10;
  for (long& value : tenths) {
    if (value >= 0) continue;
    while (used.count(free) != 0) free += 10;
    value = free;
    used.insert(free);
  }
  return tenths;
}

class CCmsReader {
 public:
  explicit CCmsReader(LCharSrc& src) : m_src(src) {}

  // The next field without its comma; false at the end of the text.
  bool NextField(std::string& field);

 private:
  LCharSrc& m_src;
};

// Text after the last comma still comes back as a field; false means that not a single character
// was left.
bool CCmsReader::NextField(std::string& field) {
  field.clear();
  char c = 0;
  bool any = false;
  while (m_src.GetChar(c)) {
    any = true;
    if (c != ',') {
      field.push_back(c);
      continue;
    }
    // A line end right after the comma ends the line, not the next field.
    if (m_src.GetChar(c)) {
      if (!IsLineEndChar(c)) {
        m_src.UngetChar();
      } else {
        const char first = c;
        // CR LF or LF CR counts as one line end. The same character twice is two line ends, so the
        // second is put back and becomes part of the next field.
        if (m_src.GetChar(c) && (!IsLineEndChar(c) || c == first)) m_src.UngetChar();
      }
    }
    return true;
  }
  return any;
}

}  // namespace

void WriteSceneSetCsv(LTextWriter& out, const CSceneSet& set, std::string_view title) {
  CCmsWriter writer(out);
  writer.Field("0512");
  writer.LineEnd();
  writer.Title(title);
  const std::vector<long> tenths = SceneTenths(set);
  for (uint32_t s = 0; s < set.Count(); ++s) {
    uint8_t frame[kSceneTurnSize] = {};
    CSceneHandle handle;
    handle.Reference(set.Scene(s));
    handle.GetLevels(frame, sizeof frame);
    writer.Scene(tenths[s], frame);
  }
}

CmsRead ReadSceneSetCsv(LCharSrc& src, LHandler* undo, CSceneSet& set, const SLastUsedValues& last) {
  CCmsReader reader(src);
  std::string field;
  uint32_t malformed = 0;
  if (!reader.NextField(field)) return CmsRead::kNothing;
  if (field.size() != kCountWidth) ++malformed;
  // A negative count becomes 0.
  const long channels = std::max(TextToLong(field.c_str()), 0l);
  if (!reader.NextField(field)) return CmsRead::kNothing;  // the title, kept by nobody
  bool any_scene = false;
  bool append_failed = false;
  int32_t scene = -1;
  long channel = 0;  // 0: a scene number comes next
  while (reader.NextField(field)) {
    if (channel == 0) {
      if (field.size() != kNumberWidth) ++malformed;
      // The set is emptied only once a scene field turns up, so text that ends with the title
      // leaves it untouched.
      if (!any_scene) set.RemoveAll();
      any_scene = true;
      scene = set.AppendNew(undo);
      if (scene < 0) {
        append_failed = true;
        break;
      }
      const auto n = static_cast<uint32_t>(scene);
      // The field holds tenths: "00000015" is stored as number 1.5.
      set.SetNumber(undo, n, FormatNum(static_cast<double>(TextToLong(field.c_str())) / 10.0, 1).View());
      set.SetUpDelay(undo, n, static_cast<float>(last.up_delay));
      set.SetUpFade(undo, n, static_cast<float>(last.up_fade));
      set.SetDownDelay(undo, n, static_cast<float>(last.down_delay));
      set.SetDownFade(undo, n, static_cast<float>(last.down_fade));
      // With a channel count of 0 there are no level fields, so the next field is a scene number
      // again.
      if (channels > 0) channel = 1;
      continue;
    }
    if (field.size() != kLevelWidth) ++malformed;
    long percent = 0;
    if (field.size() >= 2 && (field[0] == 'F' || field[0] == 'f') && (field[1] == 'F' || field[1] == 'f')) {
      percent = 100;
    } else {
      // The clamp keeps the value within uint8_t for PercentToLevel.
      percent = std::clamp(TextToLong(field.c_str()), 0l, 100l);
    }
    if (channel <= static_cast<long>(kSceneChannels) && percent > 0) {
      set.SetLevel(undo, static_cast<uint32_t>(scene), static_cast<uint32_t>(channel),
                   PercentToLevel(static_cast<uint8_t>(percent)));
    }
    // Fields beyond kSceneChannels are still counted, because the next scene number is found by
    // position alone.
    channel = channel >= channels ? 0 : channel + 1;
  }
  if (!any_scene || append_failed) return CmsRead::kNothing;
  return malformed <= 1 ? CmsRead::kRead : CmsRead::kNotCms;
}
