/*
 * These helpers turn text into values and back: quoted fields, numbers, note names, menu keys and
 * trigger keys, along with substring search, CRC-32 and a reversible scrambling. Readers pull
 * characters from a source and put back the one that belongs to the next reader; writers append to
 * a text writer or advance a caller's cursor. Several functions come in pairs whose formats must
 * stay in step, such as ScrambleText with UnscrambleText and MenuKeyText with MenuKeyFromText. The
 * trigger key functions build on the note name functions, and both CRC-32 and the scrambling share
 * one table built at compile time.
 */
#include "foundation/text/text_utils.h"

#include <algorithm>
#include <limits>

#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "foundation/text/text_read.h"
#include "platform/url_opener.h"

namespace {

constexpr bool IsQuoteChar(char c) noexcept { return c == '"' || c == '\''; }
constexpr bool IsBlank(char c) noexcept { return IsSpaceChar(c) && !IsLineEndChar(c); }
constexpr bool IsUpperLetter(char c) noexcept { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLowerLetter(char c) noexcept { return c >= 'a' && c <= 'z'; }
constexpr bool IsLetter(uint32_t c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr bool IsPrintableAscii(uint32_t c) noexcept { return c >= 32 && c <= 126; }
constexpr char AsciiUpper(char c) noexcept {
  return IsLowerLetter(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr uint32_t AsciiUpper(uint32_t c) noexcept { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // Bits leave at the low end, which is why the users of the table also shift their register
    // right.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr const char* kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ",
                                        "F#", "G ", "G#", "A ", "A#", "B "};

// Floor division and modulo, so that negative notes keep their octave steps.
constexpr int32_t FloorDiv(int32_t a, int32_t b) noexcept {
  // C++ division rounds towards zero, so one is taken off when there is a remainder and the signs
  // differ: -1 / 12 is 0 in C++ but -1 here, and FloorMod(-1, 12) is then 11.
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
constexpr int32_t FloorMod(int32_t a, int32_t b) noexcept { return a - FloorDiv(a, b) * b; }

// Digits only, at least one, and a value that fits an int32_t.
bool ParseDigits(std::string_view text, int32_t& value) {
  // Nine digits reach at most 999999999, so the sum below cannot overflow an int32_t.
  if (text.empty() || text.size() > 9) return false;
  int32_t result = 0;
  for (const char c : text) {
    if (!IsDigitChar(c)) return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

}  // namespace

// ---- Fields and quoting ----------------------------------------------------

bool ReadCSVField(LCharSrc& src, LTextWriter& out) {
  // Quotes may open and close anywhere in the field, and the text outside them is kept as well.
  // Commas and line ends inside quotes are plain text.
  bool quoted = false;
  bool just_closed = false;  // the previous character closed a quoted part
  bool any = false;
  char c = 0;
  while (src.GetChar(c)) {
    if (c == '"') {
      if (quoted) {
        quoted = false;
        just_closed = true;
      } else if (just_closed) {
        // A quote straight after a closing one was a doubled quote, so one is written and the
        // quoted part goes on: "a""b" gives a"b.
        out.AppendChar('"');
        any = true;
        quoted = true;
        just_closed = false;
      } else {
        quoted = true;
      }
      continue;
    }
    just_closed = false;
    if (!quoted) {
      // The comma is consumed and gives true even for an empty field, so a caller can tell an
      // empty field between commas from the end of the line.
      if (c == ',') return true;
      if (IsLineEndChar(c)) {
        // The line end stays in the source, so further calls stop here again until the caller
        // skips it.
        src.UngetChar();
        return any;
      }
    }
    out.AppendChar(c);
    any = true;
  }
  return any;
}

bool ReadQuoted(LCharSrc& src, LTextWriter& out, bool allow_line_ends) {
  SkipBlanks(src);
  char quote = 0;
  if (!src.GetChar(quote)) return false;
  if (!IsQuoteChar(quote)) {
    // Without an opening quote the text is read as one word, which ends at white space.
    src.UngetChar();
    return ReadWordInLine(src, out);
  }
  char c = 0;
  while (src.GetChar(c)) {
    if (c == quote) {
      char next = 0;
      if (src.GetChar(next)) {
        // Looking one character ahead tells a doubled quote, which stands for one quote, from the
        // closing one. Only the kind of quote that opened the text counts, so "it's" needs no
        // doubling.
        if (next == quote) {
          out.AppendChar(quote);
          continue;
        }
        src.UngetChar();
      }
      break;
    }
    if (IsLineEndChar(c) && !allow_line_ends) {
      src.UngetChar();
      break;
    }
    out.AppendChar(c);
  }
  // Once a quote has been opened the answer is true, even when the text is empty or the source
  // ends before the closing quote.
  return true;
}

bool ReadFieldQuoted(LCharSrc& src, LTextWriter& out, char delimiter, bool allow_line_ends) {
  SkipBlanks(src);
  char first = 0;
  if (!src.GetChar(first)) return false;
  // The first character is only peeked at, because both readers below need to see it themselves.
  src.UngetChar();
  if (!IsQuoteChar(first)) return ReadField(src, out, delimiter, true);
  const bool read = ReadQuoted(src, out, allow_line_ends);
  char c = 0;
  // Anything between the closing quote and the delimiter is dropped, so the next call starts on
  // the next field. A line end is put back and ends the field too.
  while (src.GetChar(c)) {
    if (c == delimiter) break;
    if (IsLineEndChar(c)) {
      src.UngetChar();
      break;
    }
  }
  return read;
}

void WriteQuoted(const char* text, LTextWriter& out, bool always_quote) {
  if (!text) {
    if (always_quote) out.WriteText("\"\"");
    return;
  }
  const std::string_view view(text);
  // An empty text is written as nothing unless quotes are demanded; otherwise white space or a
  // double quote makes them necessary.
  const bool needs_quotes =
      always_quote || std::any_of(view.begin(), view.end(), [](char c) { return IsSpaceChar(c) || c == '"'; });
  if (!needs_quotes) {
    out.WriteText(view);
    return;
  }
  out.AppendChar('"');
  for (const char c : view) {
    // Inner quotes are doubled, as ReadQuoted expects: say "hi" becomes "say ""hi""".
    if (c == '"') out.AppendChar('"');
    out.AppendChar(c);
  }
  out.AppendChar('"');
}

// ---- Search ------------------------------------------------------------------

LKmpMatcher::LKmpMatcher(std::string_view pattern) { SetPattern(pattern); }

void LKmpMatcher::SetPattern(std::string_view pattern) {
  // The state counts matched bytes of the old pattern, so it must not outlive that pattern.
  m_state = 0;
  if (pattern.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      !m_failure.Resize(static_cast<uint32_t>(pattern.size() + 1), false)) {
    m_pattern = LStr();  // no room for the table: an empty pattern
    m_failure.Resize(1, false);
    if (m_failure.Data()) m_failure.Data()[0] = -1;
    return;
  }
  m_pattern = LStr(pattern);
  int32_t* failure = m_failure.Data();
  const char* bytes = m_pattern.CStr();
  const auto length = static_cast<int32_t>(pattern.size());
  failure[0] = -1;
  int32_t k = -1;
  for (int32_t i = 0; i < length; ++i) {
    while (k >= 0 && bytes[k] != bytes[i]) k = failure[k];
    ++k;
    // For "abab" the entries are -1, 0, 0, 1, 2: after four matching bytes, the last two can serve
    // as the start of another match.
    failure[i + 1] = k;
  }
}

bool LKmpMatcher::Feed(uint8_t byte) noexcept {
  const auto length = static_cast<int32_t>(m_pattern.Length());
  // A complete match is held here, as there is no pattern byte at index length to compare with.
  if (m_state == length) return true;
  const char* bytes = m_pattern.CStr();
  const int32_t* failure = m_failure.Data();
  const char c = static_cast<char>(byte);
  int32_t state = m_state;
  while (state >= 0 && bytes[state] != c) state = failure[state];
  m_state = state + 1;
  return m_state == length;
}

void CTextMatcher::SetPattern(std::string_view text) {
  LInlineTextStream pattern;
  for (const char c : text) {
    // This filter must agree with the one in Matches, or a pattern could hold bytes that the
    // searched text never delivers.
    if (static_cast<uint8_t>(c) >= 33) pattern.AppendChar(AsciiUpper(c));
  }
  m_matcher.SetPattern(pattern.View());
}

bool CTextMatcher::Matches(std::string_view text) {
  // The matcher keeps its state between calls, so a partial or complete match from the previous
  // text has to be cleared first.
  m_matcher.Reset();
  if (m_matcher.IsComplete()) return true;
  for (const char c : text) {
    if (static_cast<uint8_t>(c) < 33) continue;
    if (m_matcher.Feed(static_cast<uint8_t>(AsciiUpper(c)))) return true;
  }
  return false;
}

// ---- CRC-32 and scrambling ---------------------------------------------------

const std::array<uint32_t, 256>& Crc32Table() noexcept { return kCrcTable; }

void Crc32::Update(std::span<const uint8_t> bytes) noexcept {
  uint32_t reg = m_register;
  // The register carries over between calls, so feeding data in several pieces gives the same
  // result as feeding it at once.
  for (const uint8_t byte : bytes) reg = (reg >> 8) ^ kCrcTable[(reg ^ byte) & 0xFFu];
  m_register = reg;
}

uint32_t Crc32Of(std::span<const uint8_t> bytes) noexcept {
  Crc32 crc;
  crc.Init(0xFFFFFFFFu);
  crc.Update(bytes);
  // CRC-32 starts from all ones and inverts the final register; Update does neither, so both are
  // done here.
  return ~crc.Value();
}

void ScrambleText(std::string_view text, uint32_t seed, LTextWriter& out) {
  uint32_t reg = seed;
  for (const char c : text) {
    const uint32_t k = (reg & 0xFFu) ^ static_cast<uint8_t>(c);
    out.AppendChar(static_cast<char>(~k & 0xFFu));
    // The register advances by k, which the other direction can recover from the output byte
    // alone. With seed 0, 'A' (0x41) gives k = 0x41 and the output 0xBE.
    reg = (reg >> 8) ^ kCrcTable[k];
  }
}

void UnscrambleText(std::span<const uint8_t> bytes, uint32_t seed, LTextWriter& out) {
  uint32_t reg = seed;
  for (const uint8_t b : bytes) {
    // Inverting the byte gives back the k of ScrambleText: 0xBE becomes 0x41, and XOR with the
    // register's low byte 0 yields 'A'. Both directions then take the same register step, so the
    // same seed is needed.
    const uint32_t k = ~static_cast<uint32_t>(b) & 0xFFu;
    out.AppendChar(static_cast<char>((reg & 0xFFu) ^ k));
    reg = (reg >> 8) ^ kCrcTable[k];
  }
}

// ---- Numbers -----------------------------------------------------------------

long StrToLong(const char* text) { return TextToLong(text, 10); }
unsigned long StrToULong(const char* text) { return TextToULong(text, 10); }
unsigned long HexStrToULong(const char* text) { return TextToULong(text, 16); }
unsigned long StrToULongAuto(const char* text) { return TextToULong(text, 0); }
double StrToDouble(const char* text) { return TextToDouble(text); }

void WriteDecimal(char*& cursor, int64_t value) noexcept {
  const LNumText text = FormatLong(static_cast<long>(value));
  // No NUL is written and no room is checked: the caller provides the space and ends the text at
  // the advanced cursor.
  std::copy_n(text.CStr(), text.Length(), cursor);
  cursor += text.Length();
}

void WriteHexDigits(char*& cursor, uint64_t value, int minimum_digits, bool upper) noexcept {
  // A minimum of one digit means exactly one digit here: 0x2F is cut to 0xF. Larger minimums leave
  // the value whole.
  if (minimum_digits == 1) value &= 0xFu;
  const LNumText text = FormatHex(static_cast<unsigned long>(value), false, upper, minimum_digits);
  std::copy_n(text.CStr(), text.Length(), cursor);
  cursor += text.Length();
}

bool ParseLong(const char*& cursor, int64_t& value) noexcept {
  const char* p = cursor;
  while (*p >= 1 && *p <= 32) ++p;
  // The cursor passes the blanks even when no number follows: "  -x" returns false with the cursor
  // on the '-' and the value untouched.
  cursor = p;
  const char* digits = p;
  if (*digits == '-' || *digits == '+') ++digits;
  if (!IsDigitChar(*digits)) return false;
  const char* end = digits;
  while (IsDigitChar(*end)) ++end;
  // strtol saturates a digit run that is too long for the type.
  const LNumScan<long> scan = ScanLong(std::string_view(p, static_cast<size_t>(end - p)), 10);
  value = scan.value;
  // The whole digit run is consumed, even one too long for the type, so parsing goes on after the
  // number.
  cursor = end;
  return true;
}

// Reads digits and one point after leading blanks and stops at the first other character, so
// "1.2.3" gives "1.2". With tidy, zeros and the point are held back until a later digit proves
// they are needed: "007.500" becomes "7.5" and ".05" becomes "0.05".
LStr NormalizeNumberText(std::string_view text, bool tidy) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  LInlineTextStream out;
  bool seen_point = false;
  bool read_zero_or_point = false;
  bool point_held = false;     // tidy: a '.' read but not yet written
  uint32_t held_zeros = 0;     // tidy: zeros after the point not yet written
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (seen_point) break;
      seen_point = true;
      read_zero_or_point = true;
      if (tidy) {
        point_held = true;
      } else {
        out.AppendChar(c);
      }
      continue;
    }
    if (!IsDigitChar(c)) break;
    if (!tidy) {
      out.AppendChar(c);
      continue;
    }
    if (c == '0') {
      read_zero_or_point = true;
      if (seen_point) {
        ++held_zeros;
      } else if (out.Length() != 0) {
        // Zeros before the point count only after another digit has been written, which drops the
        // leading ones.
        out.AppendChar(c);
      }
      continue;
    }
    if (seen_point && point_held) {
      if (out.Length() == 0) out.AppendChar('0');
      out.AppendChar('.');
      point_held = false;
    }
    // Zeros held since the point turn out to lie between digits, so they are written now; those
    // still held at the end of the text are dropped.
    for (; held_zeros != 0; --held_zeros) out.AppendChar('0');
    out.AppendChar(c);
  }
  // Input such as "0.0" or "." writes nothing above but still stands for zero, while text without
  // any digit or point stays empty.
  if (tidy && out.Length() == 0 && read_zero_or_point) return LStr("0");
  return out.ToStr();
}

// ---- Names and keys ----------------------------------------------------------

LStr MidiNoteName(int32_t note, int32_t octave_offset) {
  LInlineTextStream out;
  out.WriteText(kNoteNames[FloorMod(note, 12)]);
  // Note 60 with offset 0 gives 60 / 12 - 5 = 0, hence "C 0". The sum is taken in 64 bits so that
  // a large offset cannot overflow it.
  const int64_t octave = int64_t{FloorDiv(note, 12)} + octave_offset - 5;
  out.WriteText(FormatLong(static_cast<long>(octave)));
  return out.ToStr();
}

bool ParseMidiNoteName(std::string_view text, int32_t octave_offset, int32_t& note) {
  if (text.empty()) return false;
  static constexpr int32_t kLetterSteps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = AsciiUpper(text[0]);
  if (letter < 'A' || letter > 'G') return false;
  int32_t step = kLetterSteps[letter - 'A'];
  size_t i = 1;
  if (i < text.size() && text[i] == '#') {
    ++step;
    ++i;
  } else if (i < text.size() && text[i] == ' ') {
    // The padding blank that MidiNoteName writes after a natural note is optional here, so "C0"
    // and "C 0" both work.
    ++i;
  }
  std::string_view rest = text.substr(i);
  bool negative = false;
  if (!rest.empty() && rest[0] == '-') {
    negative = true;
    rest.remove_prefix(1);
  }
  int32_t octave = 0;
  if (!ParseDigits(rest, octave)) return false;
  if (negative) octave = -octave;
  // Inverts MidiNoteName: "C#0" with offset 0 gives (0 + 5) * 12 + 1 = 61. A sharp on B has step
  // 12 and so lands on the C of the next octave.
  const int64_t value = (int64_t{octave} - octave_offset + 5) * 12 + step;
  // Only 0 to 127 is accepted, and the note is left unchanged on every failure.
  if (value < 0 || value > 127) return false;
  note = static_cast<int32_t>(value);
  return true;
}

bool MenuKeyFromEvent(uint32_t character, uint32_t modifier_flags, LMenuKey& key,
                      LTextWriter& out) {
  key.character = AsciiUpper(character);
  key.flags = 0;
  if (modifier_flags & kModifierControl) key.flags |= kMenuKeyControl;
  if (modifier_flags & kModifierOption) key.flags |= kMenuKeyOption;
  // Shift is recorded for letters only, and the test relies on the character having been
  // upper-cased or left as it was above.
  if ((modifier_flags & kModifierShift) && IsLetter(key.character)) key.flags |= kMenuKeyShift;
  if (modifier_flags & kModifierCommand) key.flags |= kMenuKeyCommand;
  // The key is already filled in at this point, so it is changed even when the answer is false for
  // a character that cannot be shown.
  return MenuKeyDisplayText(key, out);
}

bool EvHasMenuModifier(uint32_t modifier_flags) noexcept {
  // Shift alone does not count, since it also takes part in ordinary typing.
  return (modifier_flags & (kModifierControl | kModifierOption | kModifierCommand)) != 0;
}

bool MenuKeyDisplayText(const LMenuKey& key, LTextWriter& out) {
  // The character is checked before anything is written, so a refused key leaves no stray modifier
  // signs in the output.
  if (!IsPrintableAscii(key.character)) return false;
  if (key.flags & kMenuKeyControl) out.WriteText("^");
  if (key.flags & kMenuKeyOption) out.WriteText("\u2325");
  if (key.flags & kMenuKeyShift) out.WriteText("\u21E7");
  if (key.flags & kMenuKeyCommand) out.WriteText("\u2318");
  if (key.character == ' ') {
    out.WriteText("Space");
  } else {
    out.AppendChar(static_cast<char>(key.character));
  }
  return true;
}

bool MenuKeyText(const LMenuKey& key, LTextWriter& out) {
  if (!IsPrintableAscii(key.character)) return false;
  const uint32_t character = AsciiUpper(key.character);
  if (key.flags & kMenuKeyControl) out.AppendChar('c');
  if (key.flags & kMenuKeyOption) out.AppendChar('o');
  if ((key.flags & kMenuKeyShift) && IsLetter(character)) out.AppendChar('s');
  // Command is the default and gets no letter; 'n' marks its absence. Command with Control and S
  // gives "cS", while S without modifiers gives "nS".
  if (!(key.flags & kMenuKeyCommand)) out.AppendChar('n');
  // Upper case matters: MenuKeyFromText takes all leading lower-case letters as modifiers and the
  // first other character as the key.
  out.AppendChar(static_cast<char>(character));
  return true;
}

bool MenuKeyFromText(const char* text, LMenuKey& key) {
  if (!text) return false;
  // Starts with Command set, which an 'n' takes away: "coK" yields Control, Option and Command
  // with K.
  uint32_t flags = kMenuKeyCommand;
  const char* p = text;
  for (; IsLowerLetter(*p); ++p) {
    switch (*p) {
      case 'c': flags |= kMenuKeyControl; break;
      case 'o': flags |= kMenuKeyOption; break;
      case 's': flags |= kMenuKeyShift; break;
      case 'n': flags &= ~kMenuKeyCommand; break;
      default: break;
    }
  }
  const auto character = static_cast<uint8_t>(*p);
  // Text made up of modifier letters alone ends on the NUL, which is refused here before the key
  // is touched.
  if (!IsPrintableAscii(character)) return false;
  key.character = character;
  key.flags = flags;
  return true;
}

LStr TriggerKeyText(const LTriggerKey& key) {
  LInlineTextStream out;
  switch (key.kind) {
    case LTriggerKind::kNumber:
      out.WriteText(FormatLong(key.value));
      break;
    case LTriggerKind::kLetter:
      // A value that is not an ASCII letter gives an empty text.
      if (IsLetter(static_cast<uint32_t>(key.value))) out.AppendChar(AsciiUpper(static_cast<char>(key.value)));
      break;
    case LTriggerKind::kFunction:
      out.AppendChar('F');
      out.WriteText(FormatLong(key.value));
      break;
    case LTriggerKind::kNote:
      // The same offset is used in ParseTriggerKeyText, so a note keeps its octave when its text
      // is read back.
      return MidiNoteName(key.value, kTriggerNoteOctaveOffset);
    case LTriggerKind::kNumbered:
      out.AppendChar('D');
      out.WriteText(FormatLong(key.value));
      break;
    case LTriggerKind::kExternal:
      out.WriteText("EXT");
      break;
    case LTriggerKind::kNone:
      break;
  }
  return out.ToStr();
}

LTriggerKey ParseTriggerKeyText(std::string_view text) {
  LTriggerKey key;
  if (text.empty()) return key;
  // Single characters are settled first, so "F" and "D" are letters rather than unfinished key
  // names.
  if (text.size() == 1) {
    const char c = text[0];
    if (IsDigitChar(c)) {
      key = {LTriggerKind::kNumber, c - '0'};
    } else if (IsLetter(static_cast<uint8_t>(c))) {
      key = {LTriggerKind::kLetter, AsciiUpper(c)};
    }
    return key;
  }
  int32_t number = 0;
  // "F5" is function key 5, although it could also be read as a note. The note F is written "F 5",
  // whose blank makes ParseDigits fail, so it reaches the note parser below; D works the same way.
  if (text[0] == 'F' && ParseDigits(text.substr(1), number)) return {LTriggerKind::kFunction, number};
  if (text[0] == 'D' && ParseDigits(text.substr(1), number)) return {LTriggerKind::kNumbered, number};
  if (text == "EXT") return {LTriggerKind::kExternal, 0};
  if (ParseMidiNoteName(text, kTriggerNoteOctaveOffset, number)) return {LTriggerKind::kNote, number};
  return key;
}

// ---- Web addresses -----------------------------------------------------------

bool OpenURLText(std::string_view text) {
  // An empty text gives false without reaching the opener.
  return !text.empty() && platform::SystemUrlOpener().OpenUrl(text);
}

// ---- Fixed buffers -----------------------------------------------------------

LCharBufSink::LCharBufSink(char* buffer, size_t capacity) noexcept
    : m_buffer(buffer), m_capacity(buffer ? capacity : 0) {
  // A null buffer was given capacity 0 above, so neither this line nor Write ever stores through
  // it.
  if (m_capacity != 0) m_buffer[0] = '\0';
}

void LCharBufSink::Write(const char* bytes, size_t n) {
  const size_t room = m_capacity == 0 ? 0 : m_capacity - 1 - m_length;
  // With capacity 4, writing "hello" stores "hel" and the NUL and sets the overflow flag, which no
  // later write clears.
  const size_t taken = std::min(n, room);
  if (taken < n) m_overflow = true;
  if (taken != 0) std::copy_n(bytes, taken, m_buffer + m_length);
  m_length += taken;
  if (m_capacity != 0) m_buffer[m_length] = '\0';
}
