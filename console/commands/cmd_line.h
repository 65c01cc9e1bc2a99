// The console's command input line: one typed line selects channels of the
// channel list and may set, raise or lower their level, as in "1-10/50"
// (channels 1 to 10 at 50), "5 7 9/ff" (three channels full) or "1-24/+10"
// (channels 1 to 24 raised by 10).
// Grammar: channel items (a number, or two numbers joined by "-" in either
// order), separated by blanks, then optionally "/" and a level: "*", "f" or
// "ff" (any case) for full, or a number, after "+" (raise) or "-" (lower).
// In percent mode a number is a percentage, turned into 0..255 by
// (p x 167117 + 32768) >> 16. Levels are capped at 255. Characters the
// grammar does not know are skipped; the line ends at its end or at a line
// end. A line that does not start with a number keeps the list's selection;
// otherwise its channels (clipped to 1..channel count) replace it.
// The parser acts on the list through CCslCmdTarget, so it runs without a
// window. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/geometry/region.h"

// What the command line needs of the console's channel list. Selection
// regions are in list cells: channel c is the rectangle from column c - 1 to
// column c on row 0 to 1.
class CCslCmdTarget {
 public:
  virtual ~CCslCmdTarget() = default;
  // The channels the list shows (the console's channel count).
  virtual uint32_t ChannelCount() const = 0;
  virtual CLRegion SaveSelectionByChannel() const = 0;
  // Selects the region's channels and scrolls them into view.
  virtual void RestoreSelectionByChannel(const CLRegion& region) = 0;
  // Sets (mode 0), raises (1) or lowers (2) the level of every selected
  // channel in fader group `group`; with `percent` the list raises and
  // lowers in percent steps.
  virtual void ModifySelected(uint32_t group, uint8_t level, uint32_t mode, bool percent) = 0;
};

class CCslCmdLine {
 public:
  enum LevelMode : uint32_t { kSet = 0, kAdd = 1, kSubtract = 2 };

  // `percent`: levels are typed in percent (the console's percent display);
  // `select_only`: a level part is ignored.
  CCslCmdLine(CCslCmdTarget& list, bool percent, bool select_only);

  // Runs one line on the list.
  void Execute(std::string_view line);

 private:
  enum Token : uint32_t { kEnd = 0, kNumber = 1, kWord = 2 };  // else the operator character

  void NextToken();
  void AddChannels(uint32_t first, uint32_t last);
  bool ReadLevel(uint8_t& level);

  CCslCmdTarget& m_list;
  const bool m_percent;
  const bool m_select_only;
  CLRegion m_region;
  bool m_region_started = false;
  uint32_t m_mode = kSet;
  uint32_t m_token = kEnd;
  uint32_t m_number = 0;
  std::string_view m_word;
  std::string_view m_text;
  size_t m_cursor = 0;
};
