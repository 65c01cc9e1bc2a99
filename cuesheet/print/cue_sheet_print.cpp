/*
 * Renders a cue sheet document as one HTML page, with a row for each cue and a column for each
 * target. CueSheetPrintView first gathers the options and formatted times; WriteCueSheetHtml then
 * combines them with the document's cues, and PrintCueSheet builds the page in memory before
 * handing it on to be opened. Document text goes through WriteHtmlEscaped. End tags of cells and
 * rows are left out, as HTML allows.
 */
#include "cuesheet/print/cue_sheet_print.h"

#include <cstdlib>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "engine/timecode/time_value.h"
#include "foundation/runtime/html_page.h"
#include "foundation/text/text_stream.h"

namespace {

constexpr uint32_t kPrintFrameRate = 30;
constexpr uint32_t kMsPerSecond = 1000;

// "<td>" and the escaped text, or "<br>" for an empty one.
void WriteCell(LTextWriter& out, std::string_view text) {
  out.WriteText("<td>");
  if (text.empty()) {
    out.WriteText("<br>");
  } else {
    WriteHtmlEscaped(out, text);
  }
}

// The target's heading: the label the target list shows, and its module's
// document name.
void WriteTargetHeading(LTextWriter& out, const CCueSheetDoc& doc, uint32_t index) {
  const LRec* target = doc.TargetAt(index);
  // A label stored on the target wins; only an empty one is replaced by the label derived from its
  // module.
  LStr label = target->GetString(kCueOpLabel);
  if (label.IsEmpty()) label = CueTargetLabel(target, doc.Modules());
  out.WriteText("<th>");
  WriteHtmlEscaped(out, label.View());
  out.WriteText("<br>");
  WriteHtmlEscaped(out, doc.TargetDocName(index).View());
}

// The commands of the cue's operations on the target, joined by "<br>\n".
void WriteTargetCell(LTextWriter& out, const LRec& cue, const LRec* target, const CModuleMgr* modules) {
  out.WriteText("<td>");
  bool any = false;
  for (uint32_t i = 0; i < cue.ItemCount(kCueOperations); ++i) {
    const LRec* operation = cue.Item(kCueOperations, i);
    // Matched by target identity rather than label, so two modules that share a label keep their
    // own columns.
    if (!operation || !SameCueTarget(operation, target, modules)) continue;
    const LStr command = operation->GetString(kCueOpCommand);
    // Skipped before the separator is written: the commands "Go", "" and "Stop" give two lines
    // with no gap, and a cell with only empty commands counts as empty.
    if (command.IsEmpty()) continue;
    if (any) out.WriteText("<br>\n");
    WriteHtmlEscaped(out, command.View());
    any = true;
  }
  if (!any) out.WriteText("<br>\n");
}

void WriteSettingsTable(LTextWriter& out, const SCueSheetPrintView& view) {
  out.WriteText("<table rules=\"all\">\n<tr><th>Sync Source<td>");
  WriteHtmlEscaped(out, view.sync_text);
  out.AppendChar('\n');
  // The delay is printed only for an outside source, the loop and its range only for the own
  // clock.
  if (view.outside_sync) {
    out.WriteText("<tr><th>Delay<td>");
    WriteHtmlEscaped(out, view.delay_text);
  } else {
    out.WriteText("<tr><th>Loop<td>");
    WriteHtmlEscaped(out, view.loop_text);
    out.WriteText("\n<tr><th>Range<td>");
    WriteHtmlEscaped(out, view.loop_start_text);
    out.WriteText(" - ");
    WriteHtmlEscaped(out, view.loop_end_text);
  }
  out.WriteText("\n</table>\n<br>\n");
}

}  // namespace

LStr CueSheetPrintTime(int32_t ms) {
  LInlineTextStream out;
  if (ms < 0) out.AppendChar('-');
  CTimeValue time(kPrintFrameRate);
  // The sign is already written, as FromUnits is given an unsigned count: -1500 becomes "-" and
  // 1500 ms. Widening to 64 bits first lets even the lowest int32_t be negated without overflow.
  time.FromUnits(static_cast<uint32_t>(std::llabs(int64_t{ms})), kMsPerSecond);
  time.Format(out);
  return out.ToStr();
}

SCueSheetPrintView CueSheetPrintView(const CCueSheetDoc& doc, std::string_view title, std::string_view sync_text,
                                     std::string_view loop_text) {
  SCueSheetPrintView view;
  view.title = title;
  view.time_mode = doc.Param(kCsTimeMode) != 0;
  view.numbers = doc.Param(kCsUseNumbers) != 0;
  view.outside_sync = doc.Param(kCsSyncSource) != 0;
  view.sync_text = sync_text;
  view.delay_text = CueSheetPrintTime(doc.Param(kCsDelay)).View();
  view.loop_text = loop_text;
  view.loop_start_text = CueSheetPrintTime(doc.Param(kCsLoopFrom)).View();
  view.loop_end_text = CueSheetPrintTime(doc.Param(kCsLoopTo)).View();
  return view;
}

void WriteCueSheetHtml(LTextWriter& out, const CCueSheetDoc& doc, const SCueSheetPrintView& view) {
  out.WriteText("<html>\n<head>\n<meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\">\n");
  out.WriteText("<title>Cue Sheet : ");
  WriteHtmlEscaped(out, view.title);
  out.WriteText("</title>\n</head>\n<body>\n");
  if (view.time_mode) WriteSettingsTable(out, view);

  // Headings and rows have to keep the same column order: key, time, number, name, targets. Both
  // test the same two view flags and use the same target count, so a column added to one must be
  // added to the other.
  out.WriteText("<table rules=\"all\">\n<caption>");
  WriteHtmlEscaped(out, view.title);
  out.WriteText("</caption>\n<tr valign=\"top\"><th>Key");
  if (view.time_mode) out.WriteText("<th>Time");
  if (view.numbers) out.WriteText("<th>Number");
  out.WriteText("<th>Name");
  const uint32_t targets = doc.TargetCount();
  for (uint32_t t = 0; t < targets; ++t) WriteTargetHeading(out, doc, t);
  out.AppendChar('\n');

  for (uint32_t i = 0; i < doc.CueCount(); ++i) {
    const LRec& cue = *doc.CueAt(i);
    out.WriteText("<tr valign=\"top\">");
    WriteCell(out, cue.GetString(kCueKey).View());
    if (view.time_mode) WriteCell(out, CueSheetPrintTime(cue.GetI32(kCueTime)).View());
    if (view.numbers) WriteCell(out, cue.GetString(kCueNumber).View());
    WriteCell(out, cue.GetString(kCueName).View());
    for (uint32_t t = 0; t < targets; ++t) WriteTargetCell(out, cue, doc.TargetAt(t), doc.Modules());
    out.AppendChar('\n');
  }
  out.WriteText("</table>\n</body>\n</html>\n");
}

LStr PrintCueSheet(const CCueSheetDoc& doc, const SCueSheetPrintView& view) {
  LInlineTextStream page;
  WriteCueSheetHtml(page, doc, view);
  // A stream error yields an empty string, and no incomplete page is written or opened.
  if (page.Error() != 0) return {};
  return WriteAndOpenHtmlPage("cuesheet-print.htm", page.View());
}
