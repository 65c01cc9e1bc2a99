// Small text tools shared by importers, exporters, the preference code and
// the user interface: comma-separated and quoted fields, case-blind substring
// search, the CRC-32 and the CRC-keyed scrambler of stored secrets, number
// text helpers, MIDI note names, the text forms of menu keys and of cue
// trigger keys, and opening a web address in the user's browser (through the
// platform's URL opener).
// CRC-32 is the reflected form (polynomial 0xEDB88320) over one shared
// 256-entry table; Init and Update apply no inversion, callers choose the
// initial and final values (all ones and a final inversion give the usual
// CRC-32). The scrambler runs the same table as a keystream generator fed by
// its own output, so the text is hidden from casual reading, not protected.
// Every number read or written goes through the number module (numbers.h).
// Any thread, except OpenURLText (main thread); the CRC table is a constant.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/text/char_src.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

// ---- Fields and quoting ----------------------------------------------------

// One comma-separated field. Double quotes group (and are not written); a
// double quote right after the one that closed a quoted part writes one
// double quote and opens quoting again, so "" inside quotes is one quote.
// Outside quotes a comma ends the field and is consumed (true); a CR or LF
// ends it and is put back. The end of input, or a line end, gives true when
// any character was written.
bool ReadCSVField(LCharSrc& src, LTextWriter& out);

// After skipping blanks, a text in single or double quotes: a doubled quote
// character inside stands for one; an unquoted CR or LF ends the text unless
// `allow_line_ends`. A text that does not begin with a quote is read as one
// word in the line. True when a quoted text (even an empty one) or a word was
// read.
bool ReadQuoted(LCharSrc& src, LTextWriter& out, bool allow_line_ends);

// A field that begins with a quote is read with ReadQuoted and whatever
// follows the closing quote up to the delimiter (consumed) is dropped; any
// other field is a plain delimited field (ReadField, delimiter consumed).
bool ReadFieldQuoted(LCharSrc& src, LTextWriter& out, char delimiter, bool allow_line_ends);

// Writes the text bare when it holds no white space and no double quote and
// quoting is not forced; otherwise in double quotes with every inner double
// quote doubled. A null text writes nothing, or "" when quoting is forced.
void WriteQuoted(const char* text, LTextWriter& out, bool always_quote);

// ---- Search ------------------------------------------------------------------

// Knuth-Morris-Pratt matching of one pattern, fed a byte at a time.
class LKmpMatcher {
 public:
  explicit LKmpMatcher(std::string_view pattern = {});

  void SetPattern(std::string_view pattern);
  // True once the pattern has been completed; it then stays complete (every
  // further Feed answers true) until Reset. An empty pattern is complete at
  // once.
  bool Feed(uint8_t byte) noexcept;
  void Reset() noexcept { m_state = 0; }
  bool IsComplete() const noexcept { return m_state == static_cast<int32_t>(m_pattern.Length()); }
  const LStr& Pattern() const noexcept { return m_pattern; }

 private:
  LStr m_pattern;
  int32_t m_state = 0;  // pattern bytes matched
  LGrowBuffer<int32_t> m_failure;  // pattern length + 1 entries, entry 0 is -1
};

// Case-blind search that ignores white space and control characters: both
// the pattern and the searched text lose their bytes below 33, and ASCII
// letters compare upper-cased, so "front   wash" finds "Front Wash".
class CTextMatcher {
 public:
  void SetPattern(std::string_view text);
  // True when the pattern occurs; an empty pattern matches every text.
  bool Matches(std::string_view text);

 private:
  LKmpMatcher m_matcher;
};

// ---- CRC-32 and scrambling ---------------------------------------------------

// The shared table of the reflected CRC-32 (polynomial 0xEDB88320); the peer
// network derives its keystream from the same table.
const std::array<uint32_t, 256>& Crc32Table() noexcept;

class Crc32 {
 public:
  void Init(uint32_t initial) noexcept { m_register = initial; }
  // register = (register >> 8) ^ table[(register ^ byte) & 0xFF], per byte.
  void Update(std::span<const uint8_t> bytes) noexcept;
  void Update(std::string_view text) noexcept {
    Update({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  uint32_t Value() const noexcept { return m_register; }

 private:
  uint32_t m_register = 0;
};

// The usual CRC-32 of a block: all ones in, inverted out.
uint32_t Crc32Of(std::span<const uint8_t> bytes) noexcept;

// Writes one byte per text byte: k = (register & 0xFF) ^ c, the byte is ~k,
// register = (register >> 8) ^ table[k]; the register starts at the seed.
void ScrambleText(std::string_view text, uint32_t seed, LTextWriter& out);
// The reverse, over stored bytes (which may hold NUL bytes).
void UnscrambleText(std::span<const uint8_t> bytes, uint32_t seed, LTextWriter& out);

// ---- Numbers -----------------------------------------------------------------

// strtol / strtoul / strtod behaviour through the number module; a null
// text gives 0. StrToULongAuto takes "0x" as hexadecimal and a leading 0 as
// octal.
long StrToLong(const char* text);
unsigned long StrToULong(const char* text);
unsigned long HexStrToULong(const char* text);
unsigned long StrToULongAuto(const char* text);
double StrToDouble(const char* text);

// '0'-'9' give 0-9; any other character c gives (c + 9) & 15, so 'A'-'F'
// and 'a'-'f' give 10-15 (other characters are not refused).
constexpr uint32_t HexDigitValue(char c) noexcept {
  return c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0')
                              : (static_cast<uint32_t>(static_cast<uint8_t>(c)) + 9) & 15u;
}

// Writes "-" for a negative value, then the decimal digits, and moves the
// cursor past them; no NUL is written. Room for 20 bytes is the caller's.
void WriteDecimal(char*& cursor, int64_t value) noexcept;
// Hexadecimal digits: minimum 0 writes as many as the value needs, 1 only the
// lowest digit, n >= 2 at least n digits padded with '0' (at most 64 in all).
// Digits above 9 in upper or lower case. No NUL is written.
void WriteHexDigits(char*& cursor, uint64_t value, int minimum_digits, bool upper) noexcept;

// Skips bytes 1 to 32, takes one '-' or '+', needs at least one digit and
// reads every digit, leaving the cursor after them. A value past the range
// of int64_t saturates to its largest or smallest value. False, with the
// cursor after the skipped bytes, when no digit follows (the end of the text
// included).
bool ParseLong(const char*& cursor, int64_t& value) noexcept;

// Reads a decimal number text after leading blanks: digits and one '.'.
// Without `tidy` the taken characters are copied; with it leading zeros,
// trailing zeros of the fraction and a bare point are dropped ("007" -> "7",
// "1.500" -> "1.5", ".5" -> "0.5", "0.0" -> "0").
LStr NormalizeNumberText(std::string_view text, bool tidy);

// ---- Names and keys ----------------------------------------------------------

// "C ", "C#", ... "B " by note mod 12, then the octave note / 12 + offset - 5
// in decimal: note 60 with offset 4 is "C 4", note 0 is "C -1".
LStr MidiNoteName(int32_t note, int32_t octave_offset);
// The note of a name MidiNoteName writes with `octave_offset` (a blank after
// a natural note's letter is optional); false unless it names 0 to 127.
bool ParseMidiNoteName(std::string_view text, int32_t octave_offset, int32_t& note);

// A menu key: the character, upper-cased, and modifier flags.
inline constexpr uint32_t kMenuKeyShift = 1;
inline constexpr uint32_t kMenuKeyControl = 2;
inline constexpr uint32_t kMenuKeyOption = 4;
inline constexpr uint32_t kMenuKeyCommand = 8;

struct LMenuKey {
  uint32_t character = 0;
  uint32_t flags = 0;
  friend bool operator==(const LMenuKey&, const LMenuKey&) = default;
};

// From a key event's character and platform modifier flags (kModifier... of
// mouse_state.h): the character upper-cased, Control, Option, Command, and
// Shift only for a letter; then the display text is written (its result).
bool MenuKeyFromEvent(uint32_t character, uint32_t modifier_flags, LMenuKey& key,
                      LTextWriter& out);
// True when Control, Option or Command is among the platform modifier flags.
bool EvHasMenuModifier(uint32_t modifier_flags) noexcept;
// The display form: "^" Control, "⌥" Option, "⇧" Shift, "⌘" Command, then
// "Space" or the character. False, writing nothing, unless the character is
// printable ASCII (32 to 126).
bool MenuKeyDisplayText(const LMenuKey& key, LTextWriter& out);
// The stored text form: "c" Control, "o" Option, "s" Shift (for a letter
// only), "n" without Command, then the character. False, writing nothing,
// unless the character is printable ASCII.
bool MenuKeyText(const LMenuKey& key, LTextWriter& out);
// Reads the stored form: flags start at Command; leading lower-case letters
// are modifiers ("c", "o", "s" add, "n" removes Command, others are
// ignored); the next character is the key and must be printable ASCII. A
// null text or one that ends before a key gives false.
bool MenuKeyFromText(const char* text, LMenuKey& key);

// Cue trigger keys.
enum class LTriggerKind : uint8_t {
  kNone = 0,
  kNumber = 1,    // a number key: value is the number
  kLetter = 2,    // a letter key: value is the upper-case letter's code
  kFunction = 3,  // "F" and a number
  kNote = 4,      // a MIDI note (MidiNoteName with offset 4)
  kNumbered = 5,  // "D" and a number: the second numbered family
  kExternal = 6,  // "EXT"
};

struct LTriggerKey {
  LTriggerKind kind = LTriggerKind::kNone;
  int32_t value = 0;
  friend bool operator==(const LTriggerKey&, const LTriggerKey&) = default;
};

inline constexpr int32_t kTriggerNoteOctaveOffset = 4;

LStr TriggerKeyText(const LTriggerKey& key);
// An empty text clears the assignment; one character is a digit (kind 1) or
// a letter (kind 2, upper-cased), else cleared; a longer text is "F" or "D"
// followed by digits (kinds 3 and 5), "EXT" (6), or else a note name (4;
// cleared when it names no note).
LTriggerKey ParseTriggerKeyText(std::string_view text);

// ---- Web addresses -----------------------------------------------------------

// Asks the platform to open the URL in the user's browser (the about box's
// web address) and returns at once. False for an empty text, or when the
// desktop could not take the URL. Main thread only.
bool OpenURLText(std::string_view text);

// ---- Fixed buffers -----------------------------------------------------------

// A text writer into a caller's fixed buffer, always NUL-terminated; a write
// that does not fit is cut and sets the overflow flag.
class LCharBufSink final : public LTextWriter {
 public:
  // `capacity` counts the NUL; a capacity of 0 takes nothing at all.
  LCharBufSink(char* buffer, size_t capacity) noexcept;

  void Write(const char* bytes, size_t n) override;

  bool Overflow() const noexcept { return m_overflow; }
  size_t Length() const noexcept { return m_length; }
  std::string_view View() const noexcept { return {m_buffer, m_length}; }

 private:
  char* m_buffer;
  size_t m_capacity;
  size_t m_length = 0;
  bool m_overflow = false;
};
