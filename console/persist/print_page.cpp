/*
 * Turns the console's scenes into one HTML page, in a single pass over plain settings.
 * ConsolePrintView gathers those settings from the state record and the controls, WriteHtml
 * streams the page to a text writer, and PrintConsolePage runs it into memory and hands the
 * finished text on. In WriteHtml the header row and the scene rows test the same view fields in
 * the same order, so a column added, moved or dropped in one must change in the other.
 */
#include "console/persist/print_page.h"

#include "console/exchange/scene_table.h"
#include "console/persist/console_controls.h"
#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "foundation/runtime/html_page.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_stream.h"

namespace {

constexpr int kTimeDecimals = 1;

// Empty text becomes a line break, so that the cell still has content. Pass `escape` as false only
// for text formed here, such as digits; whatever a user typed needs true.
void WriteCell(LTextWriter& out, std::string_view escaped_or_number, bool escape) {
  out.WriteText("<td>");
  if (escaped_or_number.empty()) {
    out.WriteText("<br>");
  } else if (escape) {
    WriteHtmlEscaped(out, escaped_or_number);
  } else {
    out.WriteText(escaped_or_number);
  }
}

void WriteTimeCell(LTextWriter& out, double seconds) { WriteCell(out, FormatFixed(seconds, kTimeDecimals), false); }

// "1-3/<b>255</b>, 5/<b>128</b>": runs of equal non-zero values over
// channels 1..512.
void WriteLevelRuns(LTextWriter& out, const LRec& scene, bool percent) {
  const auto turn = scene.U8Items(kScnTurn);
  // Channels count from 1 here, so entry 0 of the array is not printed. A channel past the end of
  // a short array reads as 0.
  const auto value_of = [&](uint32_t channel) -> uint32_t {
    const uint8_t level = channel < turn.size() ? turn[channel] : 0;
    // Runs are compared after this conversion, so in percent neighbouring channels with different
    // levels join into one run when they give the same percent.
    return percent ? LevelToPercent(level) : level;
  };
  bool first_run = true;
  // The step is at the loop's end, past the whole run. With levels 255, 255, 255, 0, 128 on
  // channels 1 to 5 and 0 after them, the runs start at 1, 4, 5 and 6; those of value 0 write
  // nothing, and the last one ends at 512.
  for (uint32_t start = 1; start <= kSceneChannels;) {
    const uint32_t value = value_of(start);
    uint32_t end = start;
    while (end + 1 <= kSceneChannels && value_of(end + 1) == value) ++end;
    if (value != 0) {
      if (!first_run) out.WriteText(", ");
      first_run = false;
      LongToText(start, out);
      if (end > start) {
        out.AppendChar('-');
        LongToText(end, out);
      }
      out.WriteText("/<b>");
      LongToText(value, out);
      out.WriteText("</b>");
    }
    start = end + 1;
  }
}

}  // namespace

SConsolePrintView ConsolePrintView(const CConsoleContext& context, const SCslControls& controls,
                                   std::string_view title, uint32_t value_kind) {
  const LRec& state = *context.state->Root();
  SConsolePrintView view;
  // The view holds no copy of the title: the caller's text must live until the page is written.
  view.title = title;
  view.names_shown = state.GetU8(kCslShowNames) != 0;
  view.number_mode = controls.number_mode;
  view.simple_times = controls.simple;
  // Kept as a number, not a yes or no, because the value 2 later changes which times are counted.
  view.separate_fade = state.GetU8(kCslSeparateFade);
  view.link = controls.link;
  view.use_wait = state.GetU8(kCslUseWait) == 1;
  view.value_kind = value_kind;
  return view;
}

void WriteHtml(LTextWriter& out, const CSceneSet& scenes, const SConsolePrintView& view) {
  out.WriteText("<html>\n<head>\n<meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\">\n");
  out.WriteText("<title>Console : ");
  WriteHtmlEscaped(out, view.title);
  out.WriteText("</title>\n</head>\n<body>\n");

  if (view.names_shown) {
    out.WriteText("<table frame=\"box\" rules=\"all\">\n<tr><th>Channel<th>Name\n");
    for (uint32_t n = 0; n < kSceneChannels; ++n) {
      const LStr name = scenes.GetChanName(n);
      if (name.IsEmpty()) continue;
      out.WriteText("<tr><td>");
      LongToText(n + 1, out);
      out.WriteText("<td>");
      WriteHtmlEscaped(out, name.View());
      out.AppendChar('\n');
    }
    out.WriteText("</table>\n<br>\n");
  }
  if (view.value_kind == 1) out.WriteText("Channel Value : 0-255<br>");
  if (view.value_kind == 2) out.WriteText("Channel Value : 0-100%<br>");

  out.WriteText("<table frame=\"box\" rules=\"all\">\n<caption>");
  WriteHtmlEscaped(out, view.title);
  out.WriteText("</caption>\n<tr>");
  // Counts the header cells as they are written, for the column span of the level rows. Number,
  // Name, four times, Separate, Wait and Link give 9; the smallest table, Name and Fade, gives 2.
  uint32_t columns = 0;
  const auto header = [&](std::string_view cells, uint32_t count) {
    out.WriteText(cells);
    columns += count;
  };
  if (view.number_mode) header("<th>Number", 1);
  header("<th>Name", 1);
  if (view.simple_times) {
    header("<th>Fade", 1);
  } else {
    header("<th>+Delay<th>Delay-<th>+Fade<th>Fade-", 4);
  }
  if (view.separate_fade != 0) header("<th>Separate", 1);
  if (view.link) {
    if (view.use_wait) header("<th>Wait", 1);
    header("<th>Link", 1);
  }
  out.AppendChar('\n');

  for (uint32_t i = 0; i < scenes.Count(); ++i) {
    const LRec* scene = scenes.Scene(i);
    out.WriteText("<tr>");
    if (view.number_mode) WriteCell(out, scene->GetString(kScnNumb).View(), true);
    WriteCell(out, scene->GetString(kScnName).View(), true);
    if (view.simple_times) {
      WriteTimeCell(out, scene->GetFloat(kScnUpFade));
    } else {
      // The order must match the header cells: both delays first, then both fades, up before down.
      for (const uint8_t field : {kScnUpDelay, kScnDownDelay, kScnUpFade, kScnDownFade}) {
        WriteTimeCell(out, scene->GetFloat(field));
      }
    }
    if (view.separate_fade != 0) {
      // The handle takes a writable record, hence the cast. A negative result leaves the cell
      // blank, so a longest time of 0 still shows as 0.0.
      const float longest = CSceneHandle(const_cast<LRec*>(scene)).LongestChanTime(view.separate_fade == 2);
      if (longest < 0) {
        WriteCell(out, {}, false);
      } else {
        WriteTimeCell(out, longest);
      }
    }
    if (view.link) {
      if (view.use_wait) WriteTimeCell(out, scene->GetFloat(kScnWait));
      WriteCell(out, FormatLong(scene->GetI32(kScnLink)), false);
    }
    out.AppendChar('\n');
    if (view.value_kind != 0) {
      const LNumText span = FormatLong(columns);
      out.WriteText("<tr><td colspan=");
      out.WriteText(span);
      out.WriteText(">\n");
      WriteLevelRuns(out, *scene, view.value_kind == 2);
      out.WriteText(" <br>");
      out.WriteText("<tr><td colspan=");
      out.WriteText(span);
      out.WriteText(">\n");
    }
  }
  out.WriteText("</table>\n</body>\n</html>\n");
}

LStr PrintConsolePage(const CSceneSet& scenes, const SConsolePrintView& view) {
  // The page is complete in memory before a file is made, so an error while building it gives an
  // empty location and no file.
  LInlineTextStream page;
  WriteHtml(page, scenes, view);
  if (page.Error() != 0) return {};
  return WriteAndOpenHtmlPage("console-print.htm", page.View());
}
