// The console's fixed-width scene text ("cms"): plain ASCII, every field
// ended by ",", lines ended by CR LF.
// Layout: the channel count "0512"; a title field of 224 positions laid out
// as four 56-column lines; then per scene its number in tenths as eight
// zero-filled digits and 512 two-digit percent fields ("FF" for 100), 25 to
// a row. The text ends right after the last level field.
// The reader takes the same fields by position and counts those whose width
// differs from the layout (4, 8, 2): a text with more than one such field is
// most likely some other comma-separated text.
// Main thread only (the scene set is a record).
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/char_src.h"
#include "foundation/text/text_stream.h"

class CSceneSet;
class LHandler;
struct SLastUsedValues;

inline constexpr uint32_t kCmsTitlePositions = 224;  // a CR LF takes two
inline constexpr uint32_t kCmsTitleColumns = 56;     // 54 text columns and CR LF
inline constexpr uint32_t kCmsRowFields = 25;

// Writes the scene list with `title` (the file's name) in the title field.
// Scene numbers come from the number text, or the name when that is empty;
// one that cannot be read, is negative, too large for eight digits or
// repeats an earlier one takes the lowest free multiple of 10 tenths.
void WriteSceneSetCsv(LTextWriter& out, const CSceneSet& set, std::string_view title);

// Result of reading the fixed-width text.
enum class CmsRead : uint8_t {
  kNothing = 0,    // no scene came from it
  kRead = 1,       // scenes were read, at most one field malformed
  kNotCms = 2,     // scenes were read but more than one field was malformed
};

// Reads the text into `set`, clearing it before the first scene. New scenes
// take their up and down times from `last`. Channels past 512 and levels
// above 100 % (taken as full) never reach a scene. A caller that wants the
// scenes unchanged on failure hands in a fresh set and keeps it only on
// kRead.
CmsRead ReadSceneSetCsv(LCharSrc& src, LHandler* undo, CSceneSet& set, const SLastUsedValues& last);
