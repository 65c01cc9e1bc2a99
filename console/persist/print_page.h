// The console's print-out: its channel names and scene list as an HTML page
// (UTF-8, LF line ends) that the desktop's viewer shows and prints.
// The page: a channel table (number, name) when names are shown; a line
// naming the level scale; the scene table with a column per shown value
// (number, name, the fade times, the longest per-channel time, wait, link)
// and, when levels are shown, a row of level runs after each scene:
// consecutive channels of one non-zero value written "first-last/<b>value</b>"
// and joined by ", " (for example "1-3/<b>255</b>, 5/<b>128</b>").
// Every text that comes from the user (document title, channel and scene
// names, scene numbers) is escaped, so a name such as "<b>x" reads as typed.
// Times have one decimal.
// Main thread only (the scenes are records).
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"

class CSceneSet;
class LTextWriter;
struct CConsoleContext;
struct SCslControls;

// What the page shows, from the console's settings.
struct SConsolePrintView {
  std::string_view title = "untitled.dms";  // the document's file name
  bool names_shown = false;   // vwnm: the channel table
  bool number_mode = false;   // the Number column
  bool simple_times = false;  // one Fade column instead of four times
  uint8_t separate_fade = 0;  // spfd: 0 off; 2 counts only up times
  bool link = false;          // the Link column (and Wait with use_wait)
  bool use_wait = false;      // uwtm
  // The channel list's value kind: 0 no levels, 1 levels 0..255, 2 percent.
  uint32_t value_kind = 1;
};

// The view of a console: its state record and controls, the document's file
// name and the channel list's value kind.
SConsolePrintView ConsolePrintView(const CConsoleContext& context, const SCslControls& controls,
                                   std::string_view title, uint32_t value_kind);

void WriteHtml(LTextWriter& out, const CSceneSet& scenes, const SConsolePrintView& view);

// Writes the page to a new file in the private temporary folder and asks the
// desktop to open it. The file stays until the program ends. The file's
// location, or an empty one when it could not be written or opened.
LStr PrintConsolePage(const CSceneSet& scenes, const SConsolePrintView& view);
