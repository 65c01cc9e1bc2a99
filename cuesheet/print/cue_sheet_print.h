// The cue sheet's print-out: the current cue list as an HTML page (UTF-8,
// LF line ends) that the desktop's browser shows and prints.
// The page: in time mode a settings table (the sync source, then with an
// outside source its delay, or with the own clock the loop mode and range);
// then the cue table captioned by the document's title, with the columns
// Key, Time (time mode only), Number (while cue numbers are in use), Name,
// and one column per target headed by the target's label and its module's
// document name. Each cue's target cell lists the commands of the cue's
// operations on that target, joined by "<br>\n". An empty cell holds "<br>".
// Times are timecode at 30 frames a second ("00:00:10:00").
// Every inserted text (title, names, keys, numbers, commands, headings,
// pop-up texts) is escaped, so a cue named "<b>&" reads as typed and cannot
// add markup to the page.
// Printing writes the page to a new, uniquely named file in the private
// temporary folder and hands it to the desktop (foundation/runtime/
// html_page.h).
// Main thread only (the document is records).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

class CCueSheetDoc;
class LTextWriter;

// What the page shows besides the cue list, from the cue sheet window.
struct SCueSheetPrintView {
  std::string title = "Untitled";  // the window's title: the document's name
  bool time_mode = false;          // the Time column and the settings table
  bool numbers = false;            // the Number column
  bool outside_sync = false;       // the sync source is not the own clock
  std::string sync_text;           // the sync pop-up's item
  std::string delay_text;          // the delay field (outside sources)
  std::string loop_text;           // the loop pop-up's item (own clock)
  std::string loop_start_text;
  std::string loop_end_text;
};

// The time text of the page: timecode at 30 frames a second, "-" before a
// negative time.
LStr CueSheetPrintTime(int32_t ms);

// The view of a document: time mode, numbers and the sync source from its
// fields, the delay and loop range as time texts; the title and the two
// pop-up texts as the window shows them.
SCueSheetPrintView CueSheetPrintView(const CCueSheetDoc& doc, std::string_view title, std::string_view sync_text,
                                     std::string_view loop_text);

void WriteCueSheetHtml(LTextWriter& out, const CCueSheetDoc& doc, const SCueSheetPrintView& view);

// Writes the page and asks the desktop to open it; the file's location, or
// an empty one when it could not be written or opened.
LStr PrintCueSheet(const CCueSheetDoc& doc, const SCueSheetPrintView& view);
