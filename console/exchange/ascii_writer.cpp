/*
 * Turns a scene list into cue text in one of two dialects, streamed line by line into an
 * LTextWriter. Both entry points write a header, work out the cue numbers of the whole list, then
 * loop over the scenes: heading lines first, times next, channel levels last through the shared
 * WriteSceneChannels. CCueLineWriter carries the separators and the state of the open list line,
 * so a list has to be closed with EndList before the next Line. MakeCueParts decides which
 * channels leave the main CHAN line for a PART block, and the callback given to WriteSceneChannels
 * writes that block's times in the dialect's own form.
 */
#include "console/exchange/ascii_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "console/exchange/cue_parts.h"
#include "console/exchange/scene_table.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/text/numbers.h"

namespace {

// The characters after a keyword, between channel and level, before a
// delay, and between the two numbers of a patch item.
struct SSeparators {
  char keyword;
  char level;
  char delay;
  char patch;
};
// Only the first two characters matter for JASCII: its delays have a line of their own and it
// writes no patch.
constexpr SSeparators kJAsciiSeparators = {' ', '@', ' ', ' '};
// Indexed by options.separator. With style 1, channel 1 at 50 percent becomes " 1/50" after CHAN.
constexpr SSeparators kUAsciiStyles[] = {
    {' ', '@', ',', '<'},
    {' ', '/', ',', '='},
    {',', ',', ',', ','},
    {' ', ' ', ' ', ' '},
};

// The values match options.cue_kind; WriteUAscii treats a number above kSubKind as kCueKind.
enum CueKind : uint32_t { kCueKind = 0, kGroupKind = 1, kSubKind = 2 };

// Negative, infinite and NaN times are all written as zero, so no sign or word such as "nan" gets
// into a time line.
std::string TimeText(float seconds) {
  return std::string(FormatNum(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0, 1).View());
}

std::string CueText(uint32_t tenths) { return std::string(FormatNum(tenths / 10.0, 1).View()); }

std::string Number(unsigned long n) { return std::string(FormatULong(n).View()); }

// The name for a TEXT line: CR and LF as spaces, at most 75 bytes, never
// ending inside a UTF-8 sequence.
std::string TextLine(std::string name) {
  // Each line break is replaced by one byte, so the length tested next is the final one.
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  if (name.size() <= kAsciiTextBytes) return name;
  // name[cut] is the first byte dropped. While it is a continuation byte (binary 10xxxxxx) the cut
  // moves back to the lead byte: a two-byte character at indexes 74 and 75 moves it to 74, and the
  // character goes as a whole.
  size_t cut = kAsciiTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

class CCueLineWriter {
 public:
  CCueLineWriter(LTextWriter& out, SSeparators separators, bool percent)
      : m_out(out), m_sep(separators), m_percent(percent) {}

  const SSeparators& Separators() const noexcept { return m_sep; }

  // Two words joined by the keyword separator.
  std::string Join(std::string_view first, std::string_view second) const {
    // The result is passed on as one argument, so "SET", "CHANNELS" and "512" all get the style's
    // keyword separator between them.
    return std::string(first) + m_sep.keyword + std::string(second);
  }
  std::string Level(uint8_t level) const {
    if (m_percent) return Number(LevelToPercent(level));
    return "h" + std::string(FormatHex(level, false, false, 2).View());
  }

  void Line(std::string_view keyword, std::string_view argument) {
    m_out.WriteText(keyword);
    // An empty argument drops the separator too, which leaves ENDDATA alone on its line.
    if (!argument.empty()) {
      m_out.AppendChar(m_sep.keyword);
      m_out.WriteText(argument);
    }
    m_out.WriteText("\r\n");
  }
  void EmptyLine() { m_out.WriteText("\r\n"); }

  // A list line ("CHAN", "PATCH 1") that repeats its head when it wraps.
  void BeginList(std::string head) {
    // The head is taken by value, so Item can pass m_head itself and the move here still reads
    // from a separate copy.
    m_head = std::move(head);
    m_out.WriteText(m_head);
    m_length = static_cast<uint32_t>(m_head.size());
  }
  void Item(const std::string& item) {
    // m_length leaves out the CR LF, so a line holds at most 80 characters: at 75, " 1@50" still
    // fits (80), while " 12@50" would make 81 and starts a new line. The test comes before the
    // item is written, so an item is never split.
    if (m_length + item.size() >= kAsciiLineLimit) {
      m_out.WriteText("\r\n");
      BeginList(m_head);
    }
    m_out.WriteText(item);
    m_length += static_cast<uint32_t>(item.size());
  }
  void ChanItem(uint32_t channel, uint8_t level) {
    // The separator leads the item, so the first item after a repeated head needs no special case.
    Item(m_sep.keyword + Number(channel) + m_sep.level + Level(level));
  }
  void EndList() { m_out.WriteText("\r\n"); }

 private:
  LTextWriter& m_out;
  SSeparators m_sep;
  bool m_percent;
  std::string m_head;
  uint32_t m_length = 0;
};

std::string Pair(float first, float second) { return TimeText(first) + "/" + TimeText(second); }

// The scene's levels; false when they are no level frame (too short, or a
// start code other than 0).
bool SceneLevels(const LRec* scene, uint8_t (&frame)[kSceneTurnSize], uint32_t& size) {
  CSceneHandle handle;
  handle.Reference(const_cast<LRec*>(scene));
  // size counts the start code in frame[0] as well, so 2 is the least that holds a level, and
  // frame[c] is the level of channel c.
  size = handle.GetLevels(frame, sizeof frame);
  return size >= 2 && frame[0] == 0;
}

// The scene a link leads to, when it lies inside the list.
bool LinkTarget(const CSceneSet& set, uint32_t s, uint32_t& target) {
  const int32_t link = set.Scene(s)->GetI32(kScnLink);
  // The link is an offset from the scene itself, with 0 for no link: scene 4 with link -2 leads to
  // scene 2. The sum is made in 64 bits because a large stored offset could overflow 32.
  const int64_t place = static_cast<int64_t>(s) + link;
  if (link == 0 || place < 0 || place >= set.Count()) return false;
  target = static_cast<uint32_t>(place);
  return true;
}

// A scene's levels as CHAN lines: first the channels with a level and no
// part, then each part (PART k, what `part_times` writes, and a CHAN line
// of all its channels, level 0 included).
template <typename PartTimes>
void WriteSceneChannels(CCueLineWriter& writer, const LRec* scene, const std::vector<CCuePart>& parts,
                        PartTimes&& part_times) {
  uint8_t frame[kSceneTurnSize] = {};
  uint32_t size = 0;
  const bool levels = SceneLevels(scene, frame, size);
  // The head goes out even when no channel qualifies, so a scene without levels still has a CHAN
  // line.
  writer.BeginList("CHAN");
  for (uint32_t c = 1; levels && c < size; ++c) {
    if (frame[c] != 0 && !IsChannelInParts(c, parts)) writer.ChanItem(c, frame[c]);
  }
  writer.EndList();
  for (size_t k = 0; k < parts.size(); ++k) {
    writer.Line("PART", Number(k + 1));
    // The callback writes through the same writer, so it has to run while no list is open, between
    // the PART line and its CHAN list.
    part_times(parts[k]);
    writer.BeginList("CHAN");
    for (const uint32_t c : parts[k].channels) {
      // A part lists channels because of their times, so one beyond the frame's size is written
      // with level 0 instead of being left out.
      if (frame[0] == 0) writer.ChanItem(c, c < size ? frame[c] : 0);
    }
    writer.EndList();
  }
}

}  // namespace

void WriteJAscii(LTextWriter& out, const CSceneSet& set, const CAsciiExportOptions& options) {
  CCueLineWriter writer(out, kJAsciiSeparators, options.percent);
  writer.Line("JASCII", "1:0");
  writer.Line("MANUFACTURER", "tarvesk");
  writer.Line("CONSOLE", "Quorvane");
  writer.Line("CLEAR", "ALL");
  writer.Line("SET", writer.Join("CHANNELS", "512"));
  writer.EmptyLine();
  // All numbers are needed before the loop, since a LINK may name a scene further down the list.
  const std::vector<uint32_t> cues = MakeCueNumbers(set);
  for (uint32_t s = 0; s < set.Count(); ++s) {
    const LRec* scene = set.Scene(s);
    writer.Line("CUE", CueText(cues[s]));
    const std::string name = TextLine(scene->GetString(kScnName).ToString());
    if (!name.empty()) writer.Line("TEXT", name);
    uint32_t target = 0;
    if (options.links && LinkTarget(set, s, target)) {
      writer.Line("LINK", CueText(cues[target]));
      // A wait goes only with a written link, and manual_fade drops it along with the fade lines.
      if (options.waits && !options.manual_fade) writer.Line("WAIT", TimeText(scene->GetFloat(kScnWait)));
    }
    const std::vector<CCuePart> parts = MakeCueParts(scene, options.parts_limit, options.single_time);
    if (!options.manual_fade) {
      // The common time is the scene's up fade; the down fade and both delays are then not
      // written.
      if (options.common_fade) {
        writer.Line("FADE", TimeText(scene->GetFloat(kScnUpFade)));
      } else {
        writer.Line("DELAY", Pair(scene->GetFloat(kScnUpDelay), scene->GetFloat(kScnDownDelay)));
        writer.Line("FADE", Pair(scene->GetFloat(kScnUpFade), scene->GetFloat(kScnDownFade)));
      }
    }
    WriteSceneChannels(writer, scene, parts, [&](const CCuePart& part) {
      if (options.manual_fade) return;
      // MakeCueParts got the same single_time flag and has set the down times equal to the up
      // times, so one number says it all.
      if (options.single_time) {
        writer.Line("DELAY", TimeText(part.up_delay));
        writer.Line("FADE", TimeText(part.up_fade));
      } else {
        writer.Line("DELAY", Pair(part.up_delay, part.down_delay));
        writer.Line("FADE", Pair(part.up_fade, part.down_fade));
      }
    });
    writer.EmptyLine();
  }
  writer.Line("ENDDATA", "");
}

void WriteUAscii(LTextWriter& out, const CSceneSet& set, const CAsciiExportOptions& options) {
  // A style number past the table falls back to style 0, so the index stays in range.
  const SSeparators sep = kUAsciiStyles[options.separator < std::size(kUAsciiStyles) ? options.separator : 0];
  CCueLineWriter writer(out, sep, options.percent);
  const uint32_t kind = options.cue_kind <= kSubKind ? options.cue_kind : kCueKind;
  writer.Line("IDENT", "3:0");
  writer.Line("MANUFACTURER", "tarvesk");
  writer.Line("CONSOLE", "Quorvane");
  writer.Line("SET", writer.Join("CHANNELS", "512"));
  writer.Line("SET", writer.Join("DIMMERS", "512"));
  if (kind == kCueKind) {
    // Pages 0 and 1 both count as the first page; from page 2 on, the clearing and the default
    // patch are left out.
    if (options.page <= 1) {
      writer.Line("CLEAR", "ALL");
      writer.Line("SET", writer.Join("PATCH", "DEFAULT"));
    }
    if (options.patch && !options.patch->pairs.empty()) {
      // PATCH needs a page number, so page 0 is written as 1.
      writer.BeginList(writer.Join("PATCH", Number(std::max<uint32_t>(options.page, 1))));
      for (const SPatchPair& pair : options.patch->pairs) {
        if (pair.output != 0) {
          // With style 0 and hexadecimal levels, input 3 and output 7 give " 3<7@hff".
          writer.Item(sep.keyword + Number(pair.input) + sep.patch + Number(pair.output) + sep.level +
                      writer.Level(255));
        } else {
          // The "0" has to be a std::string: a char added to a plain literal would move the
          // pointer instead of joining text.
          writer.Item(sep.keyword + std::string("0") + sep.patch + Number(pair.input) + sep.level + writer.Level(0));
        }
      }
      writer.EndList();
    }
  }
  writer.EmptyLine();
  // The page brings its own leading separator, so the text can be appended to any number and is
  // empty for pages 0 and 1.
  const std::string page = options.page >= 2 ? sep.keyword + Number(options.page) : std::string();
  const auto time_line = [&](std::string_view keyword, float fade, float delay) {
    std::string text = TimeText(fade);
    // The delay is optional in this dialect: with style 0, fade 2.5 and delay 1.5 give "2.5,1.5",
    // and without a delay only "2.5" is written.
    if (delay > 0) text += sep.delay + TimeText(delay);
    writer.Line(keyword, text);
  };
  const auto scene_times = [&](const LRec* scene) {
    if (options.manual_fade) return;
    if (options.common_fade) {
      time_line("DOWN", scene->GetFloat(kScnUpFade), 0);
      time_line("UP", scene->GetFloat(kScnUpFade), 0);
    } else {
      time_line("DOWN", scene->GetFloat(kScnDownFade), scene->GetFloat(kScnDownDelay));
      time_line("UP", scene->GetFloat(kScnUpFade), scene->GetFloat(kScnUpDelay));
    }
  };
  const std::vector<uint32_t> cues = MakeCueNumbers(set);
  for (uint32_t s = 0; s < set.Count(); ++s) {
    const LRec* scene = set.Scene(s);
    const std::string name = TextLine(scene->GetString(kScnName).ToString());
    // Stays empty for GROUP and SUB, so WriteSceneChannels puts every channel with a level on the
    // main CHAN line and never calls the part callback.
    std::vector<CCuePart> parts;
    if (kind == kCueKind) {
      writer.Line("CUE", CueText(cues[s]) + page);
      if (!name.empty()) writer.Line("TEXT", name);
      uint32_t target = 0;
      if (options.links && LinkTarget(set, s, target)) {
        writer.Line("LINK", CueText(cues[target]));
        if (options.waits) writer.Line("FOLLOWON", TimeText(scene->GetFloat(kScnWait)));
      }
      parts = MakeCueParts(scene, options.parts_limit, options.single_time);
      scene_times(scene);
    } else {
      // A GROUP keeps the decimal of its number, a SUB takes the integer quotient: 120 tenths
      // become SUB 12.
      writer.Line(kind == kGroupKind ? "GROUP" : "SUB",
                  (kind == kGroupKind ? CueText(cues[s]) : Number(cues[s] / 10)) + page);
      if (!name.empty()) writer.Line("TEXT", name);
      if (kind == kSubKind) scene_times(scene);
    }
    WriteSceneChannels(writer, scene, parts, [&](const CCuePart& part) {
      if (options.manual_fade) return;
      time_line("DOWN", part.down_fade, part.down_delay);
      time_line("UP", part.up_fade, part.up_delay);
    });
    writer.EmptyLine();
  }
  writer.Line("ENDDATA", "");
}
