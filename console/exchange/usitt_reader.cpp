/*
 * Turns the lines of a cue file into scenes, or scans them for record kinds and pages without
 * touching any scene. Both passes cut a line into a keyword and its arguments with SplitLine and
 * act on the keyword. The reader is a state machine: a record line picks the current scene, and
 * the content lines after it change that scene until another record, a maker's record or a
 * clearing CLEAR takes it away. Levels go straight into the scene, while part times and links are
 * collected first, so End must run after the last line to deliver them.
 */
#include "console/exchange/usitt_reader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/exchange/cue_reading.h"
#include "console/exchange/scene_table.h"
#include "console/scenes/scene_set.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/text/encoding.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"

namespace {

// The order is tied to Keyword below: the entry at index i must be enumerator i + 1, since a match
// is used directly as a Keyword and 0 stands for no match. "MANUFACTURER" at index 0 is
// kManufacturer = 1, and "FOLLOWON" at index 16 is kFollowOn = 17. A new word goes into both lists
// at the same place, before kMaker.
constexpr std::string_view kUAsciiKeywords[] = {"MANUFACTURER", "CONSOLE", "CLEAR", "SET",  "ENDDATA", "IDENT",
                                                "PATCH",        "CUE",     "GROUP", "SUB",  "CHAN",    "DOWN",
                                                "UP",           "LINK",    "PART",  "TEXT", "FOLLOWON"};
enum Keyword : uint32_t {
  kUnknown = 0,
  kManufacturer,
  kConsole,
  kClear,
  kSet,
  kEndData,
  kIdent,
  kPatch,
  kCue,
  kGroup,
  kSub,
  kChan,
  kDown,
  kUp,
  kLink,
  kPart,
  kText,
  kFollowOn,
  kMaker,          // "$word": a maker's own record
  kMakerContinued  // "$$word": more of it
};
// Paired with ClearArgument by position in the same way, starting from 1.
constexpr std::string_view kUAsciiClearArguments[] = {"ALL", "CUES", "GROUPS", "SUBMASTERS", "PATCH"};
enum ClearArgument : uint32_t { kClearAll = 1, kClearCues, kClearGroups, kClearSubs, kClearPatch };
constexpr std::string_view kPatchWord[] = {"PATCH"};
constexpr std::string_view kDefaultWord[] = {"DEFAULT"};

// The cap lies above every limit the values are checked against (0xFFFF, the page and the channel
// range), so a capped number still counts as too large. It also keeps the sum in DigitsValue
// within 32 bits: 0x10000 * 16 + 15 is far below the limit.
constexpr uint32_t kUAsciiNumberCap = 0x10000;  // digits past this change nothing
constexpr uint32_t kWideDigits = 4;              // a hex level this long is 16-bit

constexpr bool IsSeparator(char c) noexcept {
  switch (c) {
    case ' ':
    case '\t':
    case ',':
    case '/':
    case ';':
    case '<':
    case '=':
    case '>':
    case '@':
      return true;
    default:
      return false;
  }
}

// The words are views into the text given to SplitLine, so they hold only until that string
// changes, which is when the next line is read.
struct SULine {
  uint32_t keyword = kUnknown;
  std::vector<std::string_view> words;  // the arguments
};

// False for a line that delivers nothing: no keyword, or no argument to a
// keyword that needs one.
bool SplitLine(std::string_view line, SULine& out) {
  out.keyword = kUnknown;
  out.words.clear();
  size_t i = 0;
  const auto skip = [&] {
    while (i < line.size() && IsSeparator(line[i])) ++i;
  };
  const auto word = [&] {
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i]) && line[i] != '!') ++i;
    return line.substr(start, i - start);
  };
  skip();
  const std::string_view keyword = word();
  if (keyword.empty()) return false;
  out.keyword = MatchKeyword(keyword, kUAsciiKeywords);
  // The "$" words are not in the table, so they are told apart only after the lookup has failed.
  if (out.keyword == kUnknown && keyword[0] == '$') {
    out.keyword = keyword.size() > 1 && keyword[1] == '$' ? kMakerContinued : kMaker;
  }
  // The rest of a TEXT line is one argument, with its separators and any "!" kept: "TEXT Act 1,
  // dawn!" yields "Act 1, dawn!". Only a "!" that directly follows the keyword makes it a comment.
  if (out.keyword == kText) {
    if (i < line.size() && line[i] == '!') return false;
    skip();
    if (i < line.size()) out.words.push_back(line.substr(i));
  } else {
    for (;;) {
      skip();
      // Past this check the next character is neither a separator nor "!", so word() takes at
      // least one character and the loop always advances.
      if (i >= line.size() || line[i] == '!') break;
      out.words.push_back(word());
    }
  }
  // Handlers rely on this to read words[0] unchecked: of the keywords with a true result, only
  // ENDDATA and the "$" records can come without arguments.
  return !out.words.empty() || out.keyword == kEndData || out.keyword == kMaker || out.keyword == kMakerContinued;
}

// Reads leading digits and stops at the first other character, so "12x" gives 12 with `digits` =
// 2. `digits` goes on counting after the value has reached its cap and includes leading zeros; it
// is 0 when there was nothing to read.
uint32_t DigitsValue(std::string_view text, uint32_t base, size_t& digits) {
  uint32_t value = 0;
  digits = 0;
  while (digits < text.size() && HexDigit(text[digits]) >= 0 && static_cast<uint32_t>(HexDigit(text[digits])) < base) {
    value = std::min(value * base + static_cast<uint32_t>(HexDigit(text[digits])), kUAsciiNumberCap);
    ++digits;
  }
  return value;
}

struct SULevel {
  bool valid = false;
  bool wide = false;   // 16 bits: high byte for the channel, low byte for the next
  uint32_t value = 0;  // 0-255, or 0-65535 when wide
};

// "h80" is 128; "h123" has three digits, so it is not wide and is held to 255; "h00FF" is wide
// because leading zeros count. Without the "h" the word is a percentage: "50" becomes 128.
SULevel ParseLevel(std::string_view word) {
  SULevel level;
  size_t digits = 0;
  if (!word.empty() && (word[0] == 'h' || word[0] == 'H')) {
    const uint32_t value = DigitsValue(word.substr(1), 16, digits);
    level.valid = digits > 0;
    level.wide = digits >= kWideDigits;
    level.value = std::min<uint32_t>(value, level.wide ? 0xFFFF : 0xFF);
    return level;
  }
  const uint32_t percent = DigitsValue(word, 10, digits);
  level.valid = digits > 0;
  // Testing for 100 first also protects the cast: a percentage of 256 would otherwise wrap to 0.
  level.value = percent >= 100 ? 255 : PercentToLevel(static_cast<uint8_t>(percent));
  return level;
}

// A decimal number at the start of the word; none without a digit.
std::optional<uint32_t> WordNumber(std::string_view word) {
  size_t digits = 0;
  const uint32_t value = DigitsValue(word, 10, digits);
  if (digits == 0) return std::nullopt;
  return value;
}

// A record's page: absent or 0 is page 1.
uint32_t PageOf(const SULine& line, size_t index) {
  // The index differs by keyword: a record has its number first and its page at index 1, while
  // PATCH has its page at index 0.
  if (line.words.size() <= index) return 1;
  return std::clamp<uint32_t>(WordNumber(line.words[index]).value_or(1), 1, kMaxCuePage);
}

// Takes the lines in file order and holds the current record between them. The options are kept by
// reference, so they must outlive the reader.
class CUAsciiReader {
 public:
  CUAsciiReader(LHandler* undo, CSceneSet& set, const CUAsciiLoadOptions& options)
      : m_undo(undo), m_set(set), m_options(options) {
    // Cleared at the start so that, after the read, the flag tells only whether this file reset
    // the patch.
    if (m_options.patch) m_options.patch->create = false;
  }

  // False at ENDDATA.
  bool Line(const SULine& line);
  bool End() {
    // The last part has no following record to close it, so it is closed here. Links are resolved
    // last, when every cue has been read, so a LINK may name a cue that comes later in the file.
    m_part.Finish(m_undo, m_set);
    ResolveLinks(m_undo, m_set, m_links);
    return m_read;
  }

 private:
  bool IsRead(uint32_t keyword) const noexcept {
    return (keyword == kCue && m_options.cues) || (keyword == kGroup && m_options.groups) ||
           (keyword == kSub && m_options.subs);
  }
  void Record(const SULine& line);
  void Content(const SULine& line);
  void Chan(const SULine& line);
  void Times(uint32_t keyword, const SULine& line);
  void Patch(const SULine& line);
  void Clear(const SULine& line);
  void ClearScenes();
  void ResetPatch();
  int32_t FindOrInsert(uint32_t tenths);

  LHandler* m_undo;
  CSceneSet& m_set;
  const CUAsciiLoadOptions& m_options;
  bool m_read = false;
  uint32_t m_record = kUnknown;  // kCue, kGroup, kSub while one is read
  // An index into the set, or -1 for none. Inserting a scene can shift indexes, so Record looks it
  // up afresh for each record.
  int32_t m_scene = -1;
  bool m_had_up = false;
  bool m_had_down = false;
  CPartCollector m_part;
  CueLinks m_links;
};

bool CUAsciiReader::Line(const SULine& line) {
  switch (line.keyword) {
    case kEndData:
      return false;
    case kManufacturer:
    case kConsole:
    case kIdent:
      m_read = true;
      break;
    case kClear:
      m_read = true;
      Clear(line);
      break;
    case kSet:
      // Other SET lines are ignored and do not count as something read.
      if (line.words.size() >= 2 && MatchKeyword(line.words[0], kPatchWord) != 0 &&
          MatchKeyword(line.words[1], kDefaultWord) != 0) {
        m_read = true;
        if (m_options.patch) {
          m_options.patch->pairs.clear();
          m_options.patch->create = true;
        }
      }
      break;
    case kPatch:
      m_read = true;
      Patch(line);
      break;
    case kCue:
    case kGroup:
    case kSub:
      m_read = true;
      Record(line);
      break;
    case kMaker:
      // The open part is delivered to its scene before Start(-1) detaches the collector; the lines
      // of the maker's record then find no current scene and are dropped.
      m_part.Finish(m_undo, m_set);
      m_part.Start(-1);
      m_record = kUnknown;
      m_scene = -1;
      break;
    default:
      // Drops content that comes before the first record or belongs to a record that was not
      // chosen.
      if (m_record != kUnknown && m_scene >= 0) Content(line);
      break;
  }
  return true;
}

void CUAsciiReader::Clear(const SULine& line) {
  switch (MatchKeyword(line.words[0], kUAsciiClearArguments)) {
    case kClearAll:
      ClearScenes();
      ResetPatch();
      break;
    case kClearCues:
      // Cues, groups and subs share one scene list, so clearing any chosen kind empties the whole
      // list.
      if (m_options.cues) ClearScenes();
      break;
    case kClearGroups:
      if (m_options.groups) ClearScenes();
      break;
    case kClearSubs:
      if (m_options.subs) ClearScenes();
      break;
    case kClearPatch:
      ResetPatch();
      break;
    default:
      break;
  }
}

void CUAsciiReader::ClearScenes() {
  // The open part is discarded rather than finished, because its scene is about to go. The links
  // are dropped too, as their keys are scenes of the old list.
  m_part.Start(-1);
  m_set.RemoveAll();
  m_links.clear();
  m_record = kUnknown;
  m_scene = -1;
}

void CUAsciiReader::ResetPatch() {
  if (!m_options.patch) return;
  std::vector<SPatchPair>& pairs = m_options.patch->pairs;
  pairs.clear();
  // Each channel gets an explicit pair with output 0, unlike SET PATCH DEFAULT, which leaves the
  // list empty. Later PATCH lines append their pairs after these.
  for (uint16_t c = 1; c <= kSceneChannels; ++c) pairs.push_back({c, 0});
  m_options.patch->create = true;
}

void CUAsciiReader::Patch(const SULine& line) {
  if (!m_options.patch) return;
  // Starts at 1 to pass over the page; an incomplete triple at the end is ignored. "PATCH 1 5 12
  // 100" adds the pair {5, 12}.
  for (size_t k = 1; k + 2 < line.words.size(); k += 3) {
    const auto x = WordNumber(line.words[k]);
    const auto y = WordNumber(line.words[k + 1]);
    const SULevel level = ParseLevel(line.words[k + 2]);
    if (!x || !y || !level.valid) continue;
    uint32_t input = *x;
    uint32_t output = *y;
    // Both forms become a pair with output 0: "0 12 100" gives {12, 0} and "7 7 0" gives {7, 0}.
    // Apart from this test the level only has to be readable.
    if (*x == 0 || (*x == *y && level.value == 0)) {
      input = *y;
      output = 0;
    }
    if (input < 1 || input > kSceneChannels || output > kSceneChannels) continue;
    m_options.patch->pairs.push_back({static_cast<uint16_t>(input), static_cast<uint16_t>(output)});
  }
}

// `tenths` is the cue number times ten, so 25 is cue 2.5. Returns the scene's index, or -1 when no
// scene could be added.
int32_t CUAsciiReader::FindOrInsert(uint32_t tenths) {
  const std::string text = CueNumberText(tenths);
  const int32_t found = m_set.FindByNumber(text);
  if (found >= 0) return found;
  const int32_t added = m_set.AppendNew(m_undo);
  if (added < 0) return -1;
  const auto last = static_cast<uint32_t>(added);
  m_set.SetNumber(m_undo, last, text);
  // After the last scene whose number is not greater.
  const double number = tenths / 10.0;
  // The new scene is appended and then walks back. With scenes 1, 2 and 5, cue 2.5 starts at index
  // 3, passes 5 and stops after 2, at index 2. A scene without a readable number counts as 0 and
  // so stops the walk.
  uint32_t place = last;
  while (place > 0 && SceneNumberValue(m_set.Scene(place - 1)->GetString(kScnNumb).View()).value_or(0.0) > number) {
    --place;
  }
  if (place != last) m_set.Move(m_undo, last, place);
  return static_cast<int32_t>(place);
}

void CUAsciiReader::Record(const SULine& line) {
  // Must come before FindOrInsert, since the collector was started with a scene index that an
  // insertion could shift.
  m_part.Finish(m_undo, m_set);
  m_part.Start(-1);
  m_record = kUnknown;
  m_scene = -1;
  const auto tenths = CueTenths(line.words[0]);
  const bool on_page = PageOf(line, 1) == m_options.page;
  if (!tenths || !on_page) return;
  if (IsRead(line.keyword)) {
    m_scene = FindOrInsert(*tenths);
    if (m_scene < 0) return;
    m_record = line.keyword;
    m_had_up = m_had_down = false;
    m_part.Start(m_scene);
  } else if (line.keyword == kCue && m_options.locate && (m_options.groups || m_options.subs)) {
    // m_scene stays -1 here, so the content lines of this cue are skipped although its scene now
    // exists.
    FindOrInsert(*tenths);
  }
}

void CUAsciiReader::Content(const SULine& line) {
  const auto scene = static_cast<uint32_t>(m_scene);
  switch (line.keyword) {
    case kChan:
      Chan(line);
      break;
    case kText:
      m_set.SetName(m_undo, scene, ImportedTextToUTF8(line.words[0], Windows1252Encoding()));
      break;
    case kDown:
    case kUp:
      if (m_record != kGroup) Times(line.keyword, line);
      break;
    case kLink:
      if (m_record != kCue) break;
      if (const auto tenths = CueTenths(line.words[0])) {
        // Keyed by the scene itself, not its index, because cues inserted later may move it in the
        // list.
        m_links[m_set.Scene(scene)] = static_cast<float>(*tenths) / 10.0f;
      }
      break;
    case kFollowOn:
      if (m_record == kCue) m_set.SetWait(m_undo, scene, ParseCueTime(line.words[0]).seconds);
      break;
    case kPart:
      if (m_record == kSub) break;
      if (const auto number = WordNumber(line.words[0])) {
        m_part.BeginPart(m_undo, m_set, *number);
        // Each part starts afresh, so its first DOWN or UP again serves both directions in a cue.
        m_had_up = m_had_down = false;
      }
      break;
    default:
      break;
  }
}

void CUAsciiReader::Chan(const SULine& line) {
  const auto scene = static_cast<uint32_t>(m_scene);
  const auto set_level = [&](uint32_t channel, uint32_t level) {
    if (channel < 1 || channel > kSceneChannels) return;
    m_set.SetLevel(m_undo, scene, channel, static_cast<uint8_t>(level));
    // The level is stored in the scene either way; the part only notes which channels follow its
    // times.
    if (m_part.InPart()) m_part.AddChannel(channel);
  };
  for (size_t k = 0; k + 1 < line.words.size(); k += 2) {
    const auto channel = WordNumber(line.words[k]);
    const SULevel level = ParseLevel(line.words[k + 1]);
    if (!channel || !level.valid) continue;
    // "CHAN 10 h80FF" sets channel 10 to 128 and channel 11 to 255. At channel 512 the low byte
    // falls outside the range and set_level drops it.
    if (level.wide) {
      set_level(*channel, level.value >> 8);
      set_level(*channel + 1, level.value & 0xFF);
    } else {
      set_level(*channel, level.value);
    }
  }
}

void CUAsciiReader::Times(uint32_t keyword, const SULine& line) {
  const auto scene = static_cast<uint32_t>(m_scene);
  // A time that cannot be read to its end keeps what was read.
  const float fade = ParseCueTime(line.words[0]).seconds;
  // A missing delay is written as 0, so it replaces an earlier delay.
  const float delay = line.words.size() >= 2 ? ParseCueTime(line.words[1]).seconds : 0.0f;
  const bool cue = m_record == kCue;
  // In a cue, a time also fills the opposite direction until that has had its own line. "DOWN 5"
  // alone sets both fades to 5; a following "UP 3" changes only the up fade. In a sub, each
  // keyword sets just its own direction.
  const bool up = keyword == kUp || (cue && !m_had_up);
  const bool down = keyword == kDown || (cue && !m_had_down);
  (keyword == kUp ? m_had_up : m_had_down) = true;
  if (m_part.InPart()) {
    if (up) m_part.SetUp(delay, fade);
    if (down) m_part.SetDown(delay, fade);
    return;
  }
  if (up) {
    m_set.SetUpFade(m_undo, scene, fade);
    m_set.SetUpDelay(m_undo, scene, delay);
  }
  if (down) {
    m_set.SetDownFade(m_undo, scene, fade);
    m_set.SetDownDelay(m_undo, scene, delay);
  }
}

}  // namespace

bool SUAsciiScan::OffersChoice() const noexcept {
  // Each comparison adds 1 for a kind that is present, as pages found are at least 1.
  const int kinds = (cue_page != 0) + (group_page != 0) + (sub_page != 0);
  return kinds > 1 || HighestPage() >= 2 || patch_page != 0;
}

uint32_t SUAsciiScan::HighestPage() const noexcept { return std::max({cue_page, group_page, sub_page}); }

bool ProbeUAscii(LCharSrc& src, SUAsciiScan& scan) {
  std::string text;
  SULine line;
  bool seen = false;
  while (ReadCueLine(src, text)) {
    if (!SplitLine(text, line)) continue;
    switch (line.keyword) {
      case kEndData:
        return true;
      case kManufacturer:
      case kConsole:
      case kClear:
      case kIdent:
        seen = true;
        break;
      case kPatch:
        seen = true;
        // Pages are only ever raised, so the caller should pass a fresh scan to get the result of
        // this text alone.
        scan.patch_page = std::max(scan.patch_page, PageOf(line, 0));
        break;
      case kCue:
        seen = true;
        scan.cue_page = std::max(scan.cue_page, PageOf(line, 1));
        break;
      case kGroup:
        seen = true;
        scan.group_page = std::max(scan.group_page, PageOf(line, 1));
        break;
      case kSub:
        seen = true;
        scan.sub_page = std::max(scan.sub_page, PageOf(line, 1));
        break;
      default:
        break;
    }
  }
  return seen;
}

bool ReadUAscii(LCharSrc& src, LHandler* undo, CSceneSet& set, const CUAsciiLoadOptions& options) {
  CUAsciiReader reader(undo, set, options);
  std::string text;
  SULine line;
  while (ReadCueLine(src, text)) {
    // A line that SplitLine rejects is passed over; only ENDDATA stops the loop, and End still
    // runs after it.
    if (SplitLine(text, line) && !reader.Line(line)) break;
  }
  return reader.End();
}
