#include "console/exchange/ascii_writer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "console/exchange/cue_parts.h"
#include "console/exchange/scene_table.h"
#include "console/scenes/scene_set.h"
#include "foundation/text/numbers.h"

namespace {

std::string TimeText(float seconds) {
  return std::string(FormatNum(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0, 1).View());
}

std::string CueText(uint32_t tenths) { return std::string(FormatNum(tenths / 10.0, 1).View()); }

// The name for a TEXT line: CR and LF as spaces, at most 75 bytes, never
// ending inside a UTF-8 sequence.
std::string TextLine(std::string name) {
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  if (name.size() <= kAsciiTextBytes) return name;
  size_t cut = kAsciiTextBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

class CJAsciiWriter {
 public:
  CJAsciiWriter(LTextWriter& out, bool percent) : m_out(out), m_percent(percent) {}

  void Line(std::string_view keyword, std::string_view argument) {
    m_out.WriteText(keyword);
    if (!argument.empty()) {
      m_out.AppendChar(' ');
      m_out.WriteText(argument);
    }
    m_out.WriteText("\r\n");
  }
  void EmptyLine() { m_out.WriteText("\r\n"); }
  void BeginChan() {
    m_out.WriteText("CHAN");
    m_length = 4;
  }
  void ChanItem(uint32_t channel, uint8_t level) {
    std::string item = " " + std::string(FormatULong(channel).View()) + "@";
    if (m_percent) {
      item += FormatULong(LevelToPercent(level)).View();
    } else {
      item += "h";
      item += FormatHex(level, false, false, 2).View();
    }
    if (m_length + item.size() >= kAsciiLineLimit) {
      m_out.WriteText("\r\n");
      BeginChan();
    }
    m_out.WriteText(item);
    m_length += static_cast<uint32_t>(item.size());
  }
  void EndChan() { m_out.WriteText("\r\n"); }

 private:
  LTextWriter& m_out;
  bool m_percent;
  uint32_t m_length = 0;
};

std::string Pair(float first, float second) { return TimeText(first) + "/" + TimeText(second); }

}  // namespace

void WriteJAscii(LTextWriter& out, const CSceneSet& set, const CAsciiExportOptions& options) {
  CJAsciiWriter writer(out, options.percent);
  writer.Line("JASCII", "1:0");
  writer.Line("MANUFACTURER", "tarvesk");
  writer.Line("CONSOLE", "Quorvane");
  writer.Line("CLEAR", "ALL");
  writer.Line("SET", "CHANNELS 512");
  writer.EmptyLine();
  const std::vector<uint32_t> cues = MakeCueNumbers(set);
  for (uint32_t s = 0; s < set.Count(); ++s) {
    const LRec* scene = set.Scene(s);
    writer.Line("CUE", CueText(cues[s]));
    const std::string name = TextLine(scene->GetString(kScnName).ToString());
    if (!name.empty()) writer.Line("TEXT", name);
    const int64_t target = static_cast<int64_t>(s) + scene->GetI32(kScnLink);
    if (options.links && scene->GetI32(kScnLink) != 0 && target >= 0 && target < set.Count()) {
      writer.Line("LINK", CueText(cues[static_cast<uint32_t>(target)]));
      if (options.waits && !options.manual_fade) writer.Line("WAIT", TimeText(scene->GetFloat(kScnWait)));
    }
    const std::vector<CCuePart> parts = MakeCueParts(scene, options.parts_limit, options.single_time);
    if (!options.manual_fade) {
      if (options.common_fade) {
        writer.Line("FADE", TimeText(scene->GetFloat(kScnUpFade)));
      } else {
        writer.Line("DELAY", Pair(scene->GetFloat(kScnUpDelay), scene->GetFloat(kScnDownDelay)));
        writer.Line("FADE", Pair(scene->GetFloat(kScnUpFade), scene->GetFloat(kScnDownFade)));
      }
    }
    uint8_t frame[kSceneTurnSize] = {};
    CSceneHandle handle;
    handle.Reference(const_cast<LRec*>(scene));
    const uint32_t size = handle.GetLevels(frame, sizeof frame);
    const bool levels = size >= 2 && frame[0] == 0;
    writer.BeginChan();
    for (uint32_t c = 1; levels && c < size; ++c) {
      if (frame[c] != 0 && !IsChannelInParts(c, parts)) writer.ChanItem(c, frame[c]);
    }
    writer.EndChan();
    for (size_t k = 0; k < parts.size(); ++k) {
      const CCuePart& part = parts[k];
      writer.Line("PART", FormatULong(k + 1).View());
      if (!options.manual_fade) {
        if (options.single_time) {
          writer.Line("DELAY", TimeText(part.up_delay));
          writer.Line("FADE", TimeText(part.up_fade));
        } else {
          writer.Line("DELAY", Pair(part.up_delay, part.down_delay));
          writer.Line("FADE", Pair(part.up_fade, part.down_fade));
        }
      }
      writer.BeginChan();
      for (const uint32_t c : part.channels) {
        if (frame[0] == 0) writer.ChanItem(c, c < size ? frame[c] : 0);
      }
      writer.EndChan();
    }
    writer.EmptyLine();
  }
  writer.Line("ENDDATA", "");
}
