// The console's scene list as a comma-separated table that a spreadsheet
// opens with scenes as columns and channels as rows.
// Text form (LF line ends): the row count N+2, the column count S+2 and N+2
// again, each followed by ","; four empty lines; "Scene,," and each scene
// number; "Time,," and each fade time (at most one decimal); then one row per
// channel 1..N ("c,," then per scene the level in percent: empty for 0, "FF"
// for 100), N being the highest channel lit in any scene.
// Both directions pass through CSceneTable, so a read finishes before the
// scene list is touched; a table without columns leaves it alone. A scene
// number that is not UTF-8 is read as Windows-1252.
// Main thread only (the scene set is a record).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dmx/level_percent.h"
#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"

class CSceneSet;
class LHandler;

inline constexpr uint32_t kSceneTableMaxChannel = 1024;  // rows from 1025 on are skipped

// Table levels (percent, rounded) as scene levels (0-255); the other way is
// LevelToPercent.
constexpr uint8_t PercentToLevel(uint8_t percent) noexcept {
  return static_cast<uint8_t>((percent * 167117u + 32768u) >> 16);
}

class CSceneTable {
 public:
  struct Column {
    std::string text;             // the scene number
    float time = 0.0f;            // fade time in seconds, at least 0
    std::vector<uint8_t> levels;  // percent; index 0 is channel 1, missing means 0
  };

  uint32_t HighestChannel() const noexcept { return m_highest; }
  const std::vector<Column>& Columns() const noexcept { return m_columns; }

  Column& AddColumn();
  void RemoveColumn(uint32_t n);

  // One column per scene, in list order.
  void Fill(const CSceneSet& set);
  void Write(LTextWriter& out) const;
  // Reads the text form; columns that carry nothing (no text, no time, no
  // level) are dropped. Channel rows from 1025 on are skipped; rows above
  // 512 stay in the table but never reach a scene.
  void Read(LCharSrc& src);
  // Clears `set` and appends one scene per column. False when the table has
  // no columns (the set is untouched) or a scene could not be added.
  bool PutInto(LHandler* undo, CSceneSet& set) const;

 private:
  uint32_t m_highest = 0;
  std::vector<Column> m_columns;
};

void WriteConsoleCsv(LTextWriter& out, const CSceneSet& set);
// False when the text holds no column or not every column became a scene.
bool ReadConsoleCsv(LCharSrc& src, LHandler* undo, CSceneSet& set);
