/*
 * Carries scenes to and from a comma-separated grid with one column per scene and one row per
 * channel. The table object stands in between: Fill takes columns from a set and Write prints
 * them, while Read parses them and PutInto builds scenes. Both directions share the layout: seven
 * lines ahead, a scene row, a time row, then the channel rows, with scene data from the third
 * field on. The grid holds one time per scene and whole percents, so a round trip can change fades
 * and levels.
 */
#include "console/exchange/scene_table.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "console/scenes/scene_set.h"
#include "foundation/text/encoding.h"
#include "foundation/text/numbers.h"
#include "foundation/text/quoted_fields.h"
#include "foundation/text/text_read.h"

namespace {

constexpr uint32_t kHeaderLines = 7;  // three count lines and four empty ones

// The number at the start of a text after blanks: an optional sign, digits
// and at most one decimal point; empty when no digit is there.
std::string LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool point = false;
  bool digit = false;
  for (; i < text.size(); ++i) {
    if (IsDigitChar(text[i])) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // " 12.5 Blackout" gives "12.5", "1.2.3" gives "1.2", and a lone sign or point gives an empty
  // text.
  return digit ? std::string(text.substr(start, i - start)) : std::string();
}

// One row of comma-separated fields and its line end; false at the end of
// the text, before any row.
bool ReadRow(LCharSrc& src, std::vector<std::string>& fields) {
  fields.clear();
  char c = 0;
  if (!src.GetChar(c)) return false;
  src.UngetChar();
  // The loop steps over no commas itself and leaves them to ReadCSVField. After "50," at the end
  // of a row the line end comes next, so the closing comma adds no empty field. An empty line
  // still gives one empty field, so row[0] exists whenever this returns true.
  for (;;) {
    LInlineTextStream field;
    ReadCSVField(src, field);
    fields.emplace_back(field.View());
    if (!src.GetChar(c)) return true;
    src.UngetChar();
    if (IsLineEndChar(c)) {
      SkipLineEnd(src);
      return true;
    }
  }
}

void WriteCell(LTextWriter& out, std::string_view text) {
  out.WriteText(text);
  out.AppendChar(',');
}

}  // namespace

CSceneTable::Column& CSceneTable::AddColumn() { return m_columns.emplace_back(); }

void CSceneTable::RemoveColumn(uint32_t n) {
  if (n < m_columns.size()) m_columns.erase(m_columns.begin() + n);
}

void CSceneTable::Fill(const CSceneSet& set) {
  m_columns.clear();
  m_highest = 0;
  for (uint32_t s = 0; s < set.Count(); ++s) {
    const LRec* scene = set.Scene(s);
    Column& column = AddColumn();
    const LStr number = scene->GetString(kScnNumb);
    column.text = LeadingNumber(number.IsEmpty() ? scene->GetString(kScnName).ToString() : number.ToString());
    // The table has one time for both directions, so the longer fade counts: up 3 and down 5 are
    // written as 5, and read back as 5 and 5.
    column.time = std::max({scene->GetFloat(kScnUpFade), scene->GetFloat(kScnDownFade), 0.0f});
    uint8_t frame[kSceneTurnSize] = {};
    CSceneHandle handle;
    // The cast is needed for Reference; the handle is then used just to read the levels.
    handle.Reference(const_cast<LRec*>(scene));
    handle.GetLevels(frame, sizeof frame);
    column.levels.resize(kSceneChannels);
    for (uint32_t c = 0; c < kSceneChannels; ++c) {
      // Slot 0 of the frame is no channel, so channel c + 1 sits at frame[c + 1] but at levels[c].
      column.levels[c] = LevelToPercent(frame[c + 1]);
      // A level so low that it converts to 0 percent counts as empty and does not add rows.
      if (column.levels[c] != 0) m_highest = std::max(m_highest, c + 1);
    }
  }
}

void CSceneTable::Write(LTextWriter& out) const {
  const auto count_line = [&out](unsigned long value) {
    out.WriteText(FormatULong(value).View());
    out.WriteText(",\n");
  };
  // Rows are the channels plus the scene and time rows, columns the scenes plus the two leading
  // fields: 3 scenes with levels up to channel 10 give 12, 5 and 12.
  count_line(m_highest + 2ul);
  count_line(m_columns.size() + 2ul);
  count_line(m_highest + 2ul);
  out.WriteText("\n\n\n\n");
  out.WriteText("Scene,,");
  for (const Column& column : m_columns) WriteCell(out, column.text);
  out.WriteText("\nTime,,");
  for (const Column& column : m_columns) WriteCell(out, FormatNum(column.time, 1).View());
  out.AppendChar('\n');
  for (uint32_t c = 1; c <= m_highest; ++c) {
    out.WriteText(FormatULong(c).View());
    out.WriteText(",,");
    for (const Column& column : m_columns) {
      // Columns made by Read may hold fewer levels than m_highest; the rest are written as empty
      // cells.
      const uint8_t percent = c <= column.levels.size() ? column.levels[c - 1] : 0;
      if (percent >= 100) {
        // Full is written as FF, which Read turns back into 100 by its first letter.
        WriteCell(out, "FF");
      } else if (percent == 0) {
        WriteCell(out, "");
      } else {
        WriteCell(out, FormatULong(percent).View());
      }
    }
    out.AppendChar('\n');
  }
}

void CSceneTable::Read(LCharSrc& src) {
  m_columns.clear();
  m_highest = 0;
  for (uint32_t i = 0; i < kHeaderLines; ++i) SkipLineEnd(src);
  std::vector<std::string> row;
  if (ReadRow(src, row)) {
    for (size_t f = 2; f < row.size(); ++f) AddColumn().text = row[f];
  }
  if (ReadRow(src, row)) {
    for (size_t f = 2; f < row.size(); ++f) {
      // One new column is enough here, because no field is passed over on the way.
      if (f - 2 >= m_columns.size()) AddColumn();
      const double seconds = TextToDouble(row[f].c_str());
      m_columns[f - 2].time = std::isfinite(seconds) && seconds > 0 ? static_cast<float>(seconds) : 0.0f;
    }
  }
  uint32_t ordinal = 0;
  while (ReadRow(src, row)) {
    // Counted before the checks below, so a skipped row still uses up its number.
    ++ordinal;
    const char* end = nullptr;
    const long number = TextToLong(row[0].c_str(), 10, &end);
    if (number < 0 || number > static_cast<long>(kSceneTableMaxChannel)) continue;
    // A row with no channel number, or with 0, is numbered by its place: the third channel row
    // with an empty first field is channel 3.
    const uint32_t channel = (number == 0 || end == row[0].c_str()) ? ordinal : static_cast<uint32_t>(number);
    // The row count can pass the limit too, which the check on `number` does not cover.
    if (channel > kSceneTableMaxChannel) continue;
    m_highest = std::max(m_highest, channel);
    for (size_t f = 2; f < row.size(); ++f) {
      const std::string& cell = row[f];
      long percent = 0;
      if (!cell.empty() && (cell[0] == 'F' || cell[0] == 'f')) {
        percent = 100;
      } else {
        percent = std::min(TextToLong(cell.c_str()), 100l);
      }
      if (percent <= 0) continue;
      while (f - 2 >= m_columns.size()) AddColumn();  // cells skipped before it make no column
      std::vector<uint8_t>& levels = m_columns[f - 2].levels;
      // Grown only when a cell has a level, so a column without levels stays empty, which the
      // cleanup below tests.
      if (levels.size() < channel) levels.resize(channel, 0);
      levels[channel - 1] = static_cast<uint8_t>(percent);
    }
  }
  // Goes from the last column back, so that removing one does not shift those still to be tested.
  for (size_t n = m_columns.size(); n-- > 0;) {
    const Column& column = m_columns[n];
    if (column.text.empty() && column.time == 0.0f && column.levels.empty()) RemoveColumn(static_cast<uint32_t>(n));
  }
}

bool CSceneTable::PutInto(LHandler* undo, CSceneSet& set) const {
  // An empty table leaves before RemoveAll, so the scenes already in the set are kept.
  if (m_columns.empty()) return false;
  set.RemoveAll();
  for (const Column& column : m_columns) {
    const int32_t added = set.AppendNew(undo);
    // By now the old scenes are gone and earlier columns may have been added, so false does not
    // mean that the set is unchanged.
    if (added < 0) return false;
    const auto n = static_cast<uint32_t>(added);
    set.SetNumber(undo, n, ImportedTextToUTF8(column.text, Windows1252Encoding()));
    set.SetUpFade(undo, n, column.time);
    set.SetDownFade(undo, n, column.time);
    uint8_t frame[kSceneTurnSize] = {};
    // Channels past kSceneChannels are dropped; those that a short column lacks stay 0 in the
    // frame.
    const size_t channels = std::min<size_t>(column.levels.size(), kSceneChannels);
    for (size_t i = 0; i < channels; ++i) frame[i + 1] = PercentToLevel(column.levels[i]);
    set.SetLevels(undo, n, frame, kSceneTurnSize);
  }
  return true;
}

void WriteConsoleCsv(LTextWriter& out, const CSceneSet& set) {
  CSceneTable table;
  table.Fill(set);
  table.Write(out);
}

bool ReadConsoleCsv(LCharSrc& src, LHandler* undo, CSceneSet& set) {
  CSceneTable table;
  table.Read(src);
  return table.PutInto(undo, set);
}
