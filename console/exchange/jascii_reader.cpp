/*
 * Turns the lines of a cue file into scenes in the caller's set, in one pass. Each line is split
 * into a keyword and its arguments, and the reader object applies it to the scene the latest CUE
 * line opened. Levels and plain times go straight into that scene; inside a part, times and
 * channels are gathered first and handed over when the part finishes. The scene is held by its
 * position in the set, so sorting and linking wait until the reading is over.
 */
#include "console/exchange/jascii_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/exchange/cue_reading.h"
#include "console/scenes/scene_set.h"
#include "foundation/text/encoding.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"

namespace {

// The first entry that a word fits wins, so the order decides what short forms mean: "C" is
// CONSOLE, "CL" is CLEAR, "CU" is CUE and "CH" is CHAN. SLine::Keyword must follow the same order.
constexpr std::string_view kKeywords[] = {"JASCII", "MANUFACTURER", "CONSOLE", "CLEAR", "SET",  "ENDDATA", "CUE",
                                          "CHAN",   "DELAY",        "FADE",    "LINK",  "PART", "TEXT",    "WAIT"};
constexpr std::string_view kClearArguments[] = {"ALL", "CUES"};

constexpr uint32_t kNumberCap = 100000;  // digits past this change nothing

struct SLine {
  // 1 + the index in kKeywords.
  enum Keyword : uint32_t {
    kUnknown = 0,
    kJAscii,
    kManufacturer,
    kConsole,
    kClear,
    kSet,
    kEndData,
    kCue,
    kChan,
    kDelay,
    kFade,
    kLink,
    kPart,
    kText,
    kWait,
  };

  uint32_t keyword = kUnknown;
  // Points into the line handed to SplitLine, so it is good only until that text changes.
  std::string_view rest;  // the arguments; for TEXT the whole rest of the line
};

SLine SplitLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsCueBlank(line[i])) ++i;
  const size_t start = i;
  while (i < line.size() && !IsCueBlank(line[i]) && line[i] != '!') ++i;
  SLine out;
  out.keyword = MatchKeyword(line.substr(start, i - start), kKeywords);
  if (i < line.size() && line[i] == '!') return out;  // a comment right after the keyword
  while (i < line.size() && IsCueBlank(line[i])) ++i;
  out.rest = line.substr(i);
  // TEXT keeps a "!" as part of the name; for other keywords the arguments end at the first one.
  if (out.keyword != SLine::kText) out.rest = out.rest.substr(0, out.rest.find('!'));
  return out;
}

std::string_view FirstWord(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !IsCueBlank(text[end])) ++end;
  return text.substr(0, end);
}

// Calls item(channel, level) for each item in turn, up to the first one in
// error.
template <typename Item>
void ReadChanItems(std::string_view text, Item&& item) {
  // An item goes through kChannel, kSeparator, then kPercent or kHex, and a blank closes it. In
  // "5@h80 6 100" the first item gives channel 5 level 128 and the second gives channel 6 level
  // 255.
  enum class State { kChannel, kSeparator, kPercent, kHex };
  State state = State::kChannel;
  uint32_t channel = 0;
  uint32_t level = 0;
  bool digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';  // the line end ends the last item
    const bool blank = IsCueBlank(c);
    switch (state) {
      case State::kChannel:
        if (IsDigitChar(c)) {
          channel = std::min(channel * 10 + static_cast<uint32_t>(c - '0'), kNumberCap);
          digits = true;
        } else if (digits && (blank || c == '@')) {
          state = State::kSeparator;
        } else if (!blank) {
          return;
        }
        break;
      case State::kSeparator:
        if (IsDigitChar(c)) {
          state = State::kPercent;
          level = static_cast<uint32_t>(c - '0');
        } else if (c == 'h' || c == 'H') {
          state = State::kHex;
          level = 0;
          // Digits are looked for afresh, so that an "h" with none after it is refused rather than
          // read as level 0.
          digits = false;
        } else if (!blank && c != '@') {
          return;
        }
        break;
      case State::kPercent:
      case State::kHex: {
        const bool hex = state == State::kHex;
        if (hex && HexDigit(c) >= 0) {
          level = std::min(level * 16 + static_cast<uint32_t>(HexDigit(c)), kNumberCap);
          digits = true;
          break;
        }
        if (!hex && IsDigitChar(c)) {
          level = std::min(level * 10 + static_cast<uint32_t>(c - '0'), kNumberCap);
          break;
        }
        if (!blank || (hex && !digits)) return;
        // Percent becomes 0-255 in 16-bit fixed point: 167117 / 65536 is about 2.55, and 32768
        // adds the half that rounds. 50 (127.5) gives 128, 100 gives 255, and 101 gives 258, which
        // the next line refuses.
        const uint32_t value = hex ? level : (level * 167117u + 32768u) >> 16;
        if (value > 255) return;  // above full
        item(channel, static_cast<uint8_t>(value));
        state = State::kChannel;
        channel = 0;
        digits = false;
        break;
      }
    }
  }
}

// One time for both directions, or "up/down".
bool ReadTimePair(std::string_view text, float& up, float& down) {
  const size_t slash = text.find('/');
  const SCueTime first = ParseCueTime(text.substr(0, slash));
  if (first.error || !first.any) return false;
  // One time serves both directions at first; "3/5" goes on to replace down with 5. "3/" fails
  // after this point, so the two values count only when true is returned.
  up = down = first.seconds;
  if (slash == std::string_view::npos) return true;
  const SCueTime second = ParseCueTime(text.substr(slash + 1));
  if (second.error || !second.any) return false;
  down = second.seconds;
  return true;
}

class CJAsciiReader {
 public:
  CJAsciiReader(LHandler* undo, CSceneSet& set) : m_undo(undo), m_set(set) {}

  // False at ENDDATA.
  bool Line(const SLine& line);
  void End() {
    // The open part names its scene by position, so it must be finished before ResolveLinks sorts
    // the scenes.
    m_part.Finish(m_undo, m_set);
    ResolveLinks(m_undo, m_set, m_links);
  }

 private:
  void Cue(std::string_view word);
  void Chan(std::string_view items);
  void Times(uint32_t keyword, std::string_view text);

  LHandler* m_undo;
  CSceneSet& m_set;
  int32_t m_scene = -1;
  CPartCollector m_part;
  CueLinks m_links;
};

bool CJAsciiReader::Line(const SLine& line) {
  switch (line.keyword) {
    case SLine::kEndData:
      return false;
    case SLine::kClear:
      if (MatchKeyword(FirstWord(line.rest), kClearArguments) != 0) {
        // Start drops the open part without finishing it, as its scene is about to go.
        m_part.Start(-1);
        m_set.RemoveAll();
        // The links are keyed by record address, which means nothing once the records are removed.
        m_links.clear();
        m_scene = -1;
      }
      return true;
    case SLine::kCue:
      Cue(FirstWord(line.rest));
      return true;
    default:
      break;
  }
  // Before the first valid CUE, after a CLEAR, or after a CUE with an unusable number, the lines
  // below have no scene to act on and are skipped.
  if (m_scene < 0) return true;
  const auto scene = static_cast<uint32_t>(m_scene);
  switch (line.keyword) {
    case SLine::kChan:
      Chan(line.rest);
      break;
    case SLine::kDelay:
    case SLine::kFade:
    case SLine::kWait:
      Times(line.keyword, line.rest);
      break;
    case SLine::kText:
      m_set.SetName(m_undo, scene, ImportedTextToUTF8(line.rest, Windows1252Encoding()));
      break;
    case SLine::kLink:
      if (const auto tenths = CueTenths(FirstWord(line.rest))) {
        // Kept for ResolveLinks, since the target cue may come later in the file. A second LINK
        // for the same scene replaces the first.
        m_links[m_set.Scene(scene)] = static_cast<float>(*tenths) / 10.0f;
      }
      break;
    case SLine::kPart: {
      const LNumScan<unsigned long> number = ScanULong(FirstWord(line.rest));
      // Without a number the line is ignored and the current part goes on; PART 0 ends it and
      // starts none.
      if (number.length > 0) {
        m_part.BeginPart(m_undo, m_set, static_cast<uint32_t>(std::min<unsigned long>(number.value, kNumberCap)));
      }
      break;
    }
    default:
      break;
  }
  return true;
}

void CJAsciiReader::Cue(std::string_view word) {
  // The previous cue's part still needs its own scene position, so it is finished before Start
  // replaces that position.
  m_part.Finish(m_undo, m_set);
  m_scene = -1;
  if (const auto tenths = CueTenths(word)) {
    m_scene = m_set.AppendNew(m_undo);
    if (m_scene >= 0) m_set.SetNumber(m_undo, static_cast<uint32_t>(m_scene), CueNumberText(*tenths));
  }
  m_part.Start(m_scene);
}

void CJAsciiReader::Chan(std::string_view items) {
  ReadChanItems(items, [this](uint32_t channel, uint8_t level) {
    // Leaves out this item alone; ReadChanItems goes on with the next.
    if (channel < 1 || channel > kSceneChannels) return;
    m_set.SetLevel(m_undo, static_cast<uint32_t>(m_scene), channel, level);
    // The level is already in the scene; the collector needs the channel to give it the part's
    // times at Finish.
    if (m_part.InPart()) m_part.AddChannel(channel);
  });
}

void CJAsciiReader::Times(uint32_t keyword, std::string_view text) {
  const auto scene = static_cast<uint32_t>(m_scene);
  // A wait belongs to the whole scene, even while a part is open.
  if (keyword == SLine::kWait) {
    const SCueTime wait = ParseCueTime(text);
    if (wait.any && !wait.error) m_set.SetWait(m_undo, scene, wait.seconds);
    return;
  }
  float up = 0.0f;
  float down = 0.0f;
  if (!ReadTimePair(text, up, down)) return;
  if (keyword == SLine::kDelay) {
    if (m_part.InPart()) {
      m_part.SetDelays(up, down);
    } else {
      m_set.SetUpDelay(m_undo, scene, up);
      m_set.SetDownDelay(m_undo, scene, down);
    }
  } else if (m_part.InPart()) {
    m_part.SetFades(up, down);
  } else {
    m_set.SetUpFade(m_undo, scene, up);
    m_set.SetDownFade(m_undo, scene, down);
  }
}

}  // namespace

bool ReadJAscii(LCharSrc& src, LHandler* undo, CSceneSet& set) {
  CJAsciiReader reader(undo, set);
  std::string text;
  bool header = false;
  while (ReadCueLine(src, text)) {
    const SLine line = SplitLine(text);
    if (!header) {
      header = line.keyword == SLine::kJAscii;
      continue;
    }
    if (!reader.Line(line)) break;
  }
  // Runs after ENDDATA as well as at the end of the text, so the last part and the links are
  // completed either way.
  if (header) reader.End();
  return header;
}
