// What the two cue-file readers share: lines and keywords, cue numbers and
// times, the parts a cue's channels are collected into, and the links made
// once every cue is read.
// Keywords: a word selects the first table entry that begins with it,
// ignoring case, so abbreviations are read ("C" is whichever entry beginning
// with C comes first). Times are `[[h:]m:]s[.t]`: digits only, at most two
// colons and one digit of tenths. Cue numbers are tenths, 1-99999; a number
// outside that range names no cue.
// Main thread only (scenes are records).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/text/char_src.h"

class CSceneSet;
class LHandler;
class LRec;

// The value of a hexadecimal digit (either case); -1 for any other character.
constexpr int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A blank between the words of a cue line: a space or a tab.
constexpr bool IsCueBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// The next line without its end (CR, LF or CR LF); false at the end of the
// text when nothing is left.
bool ReadCueLine(LCharSrc& src, std::string& line);

// 1 + the index of the first entry of `table` that begins with `word`
// (ignoring case); 0 for an empty word or one that begins no entry.
uint32_t MatchKeyword(std::string_view word, std::span<const std::string_view> table);

struct SCueTime {
  float seconds = 0.0f;  // what was read before any error
  bool any = false;      // a digit was read
  bool error = false;
};
// Leading and trailing blanks are skipped.
SCueTime ParseCueTime(std::string_view text);

// Tenths of a cue number word; none when it holds no number or lies outside
// 1-99999 tenths.
std::optional<uint32_t> CueTenths(std::string_view word);
// The number text a scene read from a cue file gets: tenths as a decimal with
// at most one decimal place (125 gives "12.5", 120 gives "12").
std::string CueNumberText(uint32_t tenths);

// Link cue numbers as read, by scene record (records keep their address
// while the list is reordered).
using CueLinks = std::unordered_map<const LRec*, float>;

// Collects one part of a cue: its four times and the channels named in it.
// Finishing gives each of those channels separate times in the scene.
class CPartCollector {
 public:
  // A new cue: the part of `scene` (-1 none) before any PART line.
  void Start(int32_t scene);
  // Finishes the current part (when there is one) into `set`.
  void Finish(LHandler* undo, CSceneSet& set);
  // Finishes the current part and starts part `number` (0: none).
  void BeginPart(LHandler* undo, CSceneSet& set, uint32_t number);

  bool InPart() const noexcept { return m_part != 0; }
  void AddChannel(uint32_t channel);  // 1-512, others ignored
  void SetUp(float delay, float fade);
  void SetDown(float delay, float fade);
  void SetDelays(float up, float down);
  void SetFades(float up, float down);

 private:
  int32_t m_scene = -1;
  uint32_t m_part = 0;
  float m_up_delay = 0.0f;
  float m_down_delay = 0.0f;
  float m_up_fade = 0.0f;
  float m_down_fade = 0.0f;
  std::vector<uint32_t> m_channels;
};

// Sorts the scenes by number (equal numbers keep their order), then links
// each scene with a read link number to the scene of exactly that number,
// and each other numbered scene to the next scene with a higher number.
void ResolveLinks(LHandler* undo, CSceneSet& set, const CueLinks& links);
