/*
 * Converts text between UTF-8, UTF-16, length-prefixed strings and single-byte legacy encodings,
 * with code points as the common form in between, and writes UTF-8 in canonical decomposition.
 * Decoding runs through DecodeStrict, fed from a view or from an LCharSrc, and UTF-8 output
 * through WriteUTF8Char; both refuse surrogates and values above kMaxCodePoint. IsValidUTF8 is
 * looser and looks only at the pattern of lead and continuation bytes. The conversions put a
 * substitute where a character cannot be mapped, whereas decomposition stops at the first
 * malformed sequence.
 */
#include "foundation/text/encoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/text/encoding_nfd_tables.h"

namespace {

// Mac OS Roman, bytes 0x80-0xFF (Apple's mapping, with the euro sign at 0xDB
// and the Apple logo as the private-use U+F8FF).
constexpr char16_t kMacRomanUpperHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 0x80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 0x88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 0x90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 0x98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // 0xA0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // 0xA8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // 0xB0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // 0xB8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // 0xC0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // 0xC8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // 0xD0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // 0xD8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // 0xE0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // 0xE8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // 0xF0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // 0xF8
};

bool IsContinuation(uint8_t byte) noexcept { return (byte & 0xC0) == 0x80; }

// The number of continuation bytes a lead byte announces by its leading ones
// (1 to 3), or -1 for a byte that cannot start a sequence.
int StructuralTail(uint8_t lead) noexcept {
  if (lead < 0x80) return 0;
  // 0x80 to 0xBF continue a sequence and cannot begin one. 0xC0 and 0xC1 pass as leads here;
  // DecodeStrict turns them down later, because their values stay below 0x80.
  if (lead < 0xC0) return -1;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  return -1;
}

// Strict decoding over any byte reader: `next(byte)` gives the next byte
// (false at the end), `unget()` steps back one.
template <typename Next, typename Unget>
uint32_t DecodeStrict(Next next, Unget unget, char32_t& code_point) {
  uint8_t lead;
  if (!next(lead)) return kDecodeEnd;
  // Set before the checks, so every malformed return leaves the replacement character behind.
  // UTF8ToUTF16 relies on this.
  code_point = kReplacementChar;
  const int tail = StructuralTail(lead);
  if (tail < 0) return kDecodeMalformed;
  if (tail == 0) {
    code_point = lead;
    return kDecodeDone;
  }
  // The smallest value that needs each tail length; anything lower is an overlong form. C1 81
  // decodes to 0x41, below 0x80, and is malformed.
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // The mask keeps the lead's payload: 5, 4 or 3 bits for a tail of 1, 2 or 3. E2 82 AC starts as
  // 0x2, grows to 0x82 and ends as 0x20AC.
  char32_t value = lead & (0x3F >> tail);
  for (int i = 0; i < tail; ++i) {
    uint8_t byte;
    if (!next(byte)) return kDecodeMalformed;
    if (!IsContinuation(byte)) {
      // The byte that broke the sequence may start the next character, so it goes back: C3 41
      // gives one malformed result, then 'A'.
      unget();
      return kDecodeMalformed;
    }
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < kSmallest[tail] || value > kMaxCodePoint || (value >= 0xD800 && value <= 0xDFFF)) {
    return kDecodeMalformed;
  }
  code_point = value;
  return kDecodeDone;
}

// The cursor ends up after the last byte consumed. A NUL inside the view decodes as an ordinary
// code point, unlike in DecodeUTF8Char. Stepping back cannot underflow, since DecodeStrict does it
// only after a successful read.
uint32_t DecodeFromView(std::string_view text, size_t& cursor, char32_t& code_point) {
  return DecodeStrict(
      [&](uint8_t& byte) {
        if (cursor >= text.size()) return false;
        byte = static_cast<uint8_t>(text[cursor++]);
        return true;
      },
      [&] { --cursor; }, code_point);
}

// ---- Canonical decomposition ----

constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulCount = 11172;
constexpr char32_t kHangulLeadFirst = 0x1100;
constexpr char32_t kHangulVowelFirst = 0x1161;
// One below the first trailing consonant, because trailing index 0 means the syllable has none.
constexpr char32_t kHangulTrailBase = 0x11A7;
constexpr char32_t kHangulVowelTimesTrail = 588;  // 21 vowels x 28 trailing forms
constexpr char32_t kHangulTrailCount = 28;
constexpr int kMaxDecompositionDepth = 8;  // the data nests at most a few levels

uint8_t CombiningClass(char32_t code_point) {
  const auto& table = nfd_tables::kCombiningTable;
  // Finds the first range that starts beyond the code point, so the one before it is the only
  // candidate. This needs ranges sorted by their first code point and not overlapping.
  const auto it = std::upper_bound(table.begin(), table.end(), code_point,
                                   [](char32_t c, const nfd_tables::LCombiningRange& range) { return c < range.first; });
  if (it == table.begin()) return 0;
  const auto& range = *(it - 1);
  return code_point <= range.last ? range.combining_class : 0;
}

// Binary search, so the table must stay sorted by code point. Null means the code point has no
// entry and stands for itself.
const nfd_tables::LDecomposition* FindDecomposition(char32_t code_point) {
  const auto& table = nfd_tables::kDecompositionTable;
  const auto it = std::lower_bound(table.begin(), table.end(), code_point,
                                   [](const nfd_tables::LDecomposition& entry, char32_t c) { return entry.code_point < c; });
  return it != table.end() && it->code_point == code_point ? &*it : nullptr;
}

// Writes code points in canonical order. Combining marks wait in m_pending until a character of
// class 0 arrives, since only then is their order settled; the user must call WritePending after
// the last Add, or trailing marks are lost.
class LDecomposer {
 public:
  explicit LDecomposer(LTextWriter& writer) : m_writer(writer) {}

  void Add(char32_t code_point, int depth = 0) {
    const char32_t syllable = code_point - kHangulFirst;
    if (code_point >= kHangulFirst && syllable < kHangulCount) {
      // A syllable begins with a class 0 character, so marks collected earlier belong in front of
      // it.
      WritePending();
      // U+D55C is syllable 10588: 10588 / 588 = 18 gives lead U+1112, the remainder 4 / 28 = 0
      // gives vowel U+1161, and 10588 % 28 = 4 gives trail U+11AB.
      Write(kHangulLeadFirst + syllable / kHangulVowelTimesTrail);
      Write(kHangulVowelFirst + (syllable % kHangulVowelTimesTrail) / kHangulTrailCount);
      if (syllable % kHangulTrailCount != 0) Write(kHangulTrailBase + syllable % kHangulTrailCount);
      return;
    }
    // At the depth limit a code point is no longer looked up and is handled as it stands, which
    // bounds the recursion.
    if (depth < kMaxDecompositionDepth) {
      if (const auto* entry = FindDecomposition(code_point)) {
        // Each part goes through Add again, because it may decompose further, and because marks
        // among the parts must be sorted together with those that follow in the text.
        for (size_t i = 0; i < entry->length; ++i) Add(nfd_tables::kDecompositionCodes[entry->offset + i], depth + 1);
        return;
      }
    }
    const uint8_t combining = CombiningClass(code_point);
    if (combining != 0) {
      // After the last pending mark of the same or a lower class: a stable sort.
      auto it = m_pending.end();
      while (it != m_pending.begin() && (it - 1)->second > combining) --it;
      // U+0301 (class 230) followed by U+0323 (class 220) comes out as U+0323 U+0301; two marks of
      // class 230 keep their order.
      m_pending.insert(it, {code_point, combining});
      return;
    }
    // Marks never move across a class 0 character, so the pending ones are final and go out first.
    WritePending();
    Write(code_point);
  }

  void WritePending() {
    for (const auto& mark : m_pending) Write(mark.first);
    m_pending.clear();
  }

 private:
  void Write(char32_t code_point) { WriteUTF8Char(m_writer, code_point); }

  LTextWriter& m_writer;
  // Marks not yet written, in ascending class order; equal classes stay in order of arrival.
  std::vector<std::pair<char32_t, uint8_t>> m_pending;
};

// An LTextWriter that appends to a std::string.
class LStringWriter final : public LTextWriter {
 public:
  explicit LStringWriter(std::string& out) : m_out(out) {}
  void Write(const char* bytes, size_t n) override { m_out.append(bytes, n); }

 private:
  // Not owned: the string must outlive the writer.
  std::string& m_out;
};

// Windows-1252, bytes 0x80-0xFF: typographic characters at 0x80-0x9F, where
// the five bytes the code page leaves free stand for the C1 control of their
// value (as web browsers read them), then ISO 8859-1.
constexpr char16_t kWindows1252UpperHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // 0xA0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // 0xA8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // 0xB8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // 0xC0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // 0xC8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // 0xD0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // 0xD8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // 0xE0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // 0xE8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // 0xF0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // 0xF8
};

const LSingleByteEncoding& MacRoman() {
  // Built on the first call and shared from then on; the language makes this initialisation
  // thread-safe.
  static const LSingleByteEncoding encoding{std::span<const char16_t, 128>(kMacRomanUpperHalf)};
  return encoding;
}

}  // namespace

// ---- UTF-8 ----

bool IsValidUTF8(std::string_view text) {
  // Checks structure only, so overlong forms and surrogates pass: ED A0 80 is accepted here, but
  // IsStrictUTF8 refuses it as U+D800.
  for (size_t i = 0; i < text.size();) {
    const int tail = StructuralTail(static_cast<uint8_t>(text[i]));
    // i is below the size here, so the subtraction cannot wrap. A sequence cut off by the end of
    // the text is invalid.
    if (tail < 0 || text.size() - i - 1 < static_cast<size_t>(tail)) return false;
    for (int k = 1; k <= tail; ++k) {
      if (!IsContinuation(static_cast<uint8_t>(text[i + static_cast<size_t>(k)]))) return false;
    }
    i += static_cast<size_t>(tail) + 1;
  }
  return true;
}

// Null counts as valid, so SetAnyText handles a null pointer in its UTF-8 branch.
bool IsValidUTF8(const char* text) { return !text || IsValidUTF8(std::string_view(text)); }

bool IsStrictUTF8(std::string_view text) {
  size_t cursor = 0;
  char32_t code_point;
  // An empty text is strict. The cursor test also means kDecodeEnd cannot be mistaken for a fault.
  while (cursor < text.size()) {
    if (DecodeFromView(text, cursor, code_point) != kDecodeDone) return false;
  }
  return true;
}

const char* NextUTF8Char(const char* text) {
  if (!text || *text == '\0') return text;
  // Moves at least one byte, even from a stray continuation byte, and then to the next byte that
  // is not a continuation. The terminating NUL is not one, so the loop cannot run past it.
  ++text;
  while (IsContinuation(static_cast<uint8_t>(*text))) ++text;
  return text;
}

void AppendUTF8Char(std::string& out, char32_t code_point) {
  LStringWriter writer(out);
  // A surrogate or a value above kMaxCodePoint leaves the string unchanged, as the writer gets no
  // bytes.
  WriteUTF8Char(writer, code_point);
}

bool WriteUTF8Char(LTextWriter& writer, char32_t code_point) {
  // Refused before anything is written, so a false return means no output.
  if (code_point > kMaxCodePoint || (code_point >= 0xD800 && code_point <= 0xDFFF)) return false;
  char bytes[4];
  size_t count;
  if (code_point < 0x80) {
    bytes[0] = static_cast<char>(code_point);
    count = 1;
  } else if (code_point < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
    bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    count = 2;
  } else if (code_point < 0x10000) {
    // U+20AC splits into 0x2, 0x02 and 0x2C, which become E2 82 AC.
    bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    count = 3;
  } else {
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    count = 4;
  }
  writer.Write(bytes, count);
  return true;
}

uint32_t DecodeUTF8Char(LCharSrc& source, char32_t& code_point) {
  return DecodeStrict(
      [&](uint8_t& byte) {
        char c;
        // GetChar also answers false at a NUL, so a NUL between characters reads as the end of the
        // text, and one inside a sequence makes that sequence malformed.
        if (!source.GetChar(c)) return false;
        byte = static_cast<uint8_t>(c);
        return true;
      },
      [&] { source.UngetChar(); }, code_point);
}

bool DecomposeUTF8(const char* text, LTextWriter& writer) {
  // Null is treated as an empty text and succeeds with no output.
  LCharSrc source(text ? std::string_view(text) : std::string_view());
  LDecomposer decomposer(writer);
  char32_t code_point;
  while (true) {
    const uint32_t result = DecodeUTF8Char(source, code_point);
    if (result == kDecodeEnd) break;
    if (result == kDecodeMalformed) {
      // Output is written along the way, so after a failure the writer holds the decomposed text
      // up to the malformed sequence, its last marks included.
      decomposer.WritePending();
      return false;
    }
    decomposer.Add(code_point);
  }
  decomposer.WritePending();
  return true;
}

bool DecomposeUTF8(std::string_view text, std::string& out) {
  LStringWriter writer(out);
  // The view need not end in a NUL, which the pointer form requires; the copy also keeps the input
  // intact if the view lies inside `out`. Decomposition ends at the first NUL in the text.
  const std::string copy(text);
  return DecomposeUTF8(copy.c_str(), writer);
}

// ---- Legacy encodings ----

size_t LLegacyEncoding::CharLength(std::span<const uint8_t> bytes) const { return bytes.empty() ? 0 : 1; }

bool LSingleByteEncoding::ToUnicode(std::span<const uint8_t> character, char32_t& code_point) const {
  if (character.size() != 1) return false;
  const uint8_t byte = character[0];
  if (byte < 0x80) {
    code_point = byte;
    return true;
  }
  const char16_t mapped = m_upper_half[byte - 0x80];
  // A 0 in the table marks a byte without a character.
  if (mapped == 0) return false;
  code_point = mapped;
  return true;
}

bool LSingleByteEncoding::FromUnicode(char32_t code_point, std::string& out) const {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
    return true;
  }
  // Searches the table backwards from character to byte; the first match wins. In the Mac Roman
  // table U+20AC is at index 0x5B, giving byte 0xDB.
  for (size_t i = 0; i < m_upper_half.size(); ++i) {
    if (m_upper_half[i] != 0 && m_upper_half[i] == code_point) {
      out += static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

const LLegacyEncoding& MacRomanEncoding() { return MacRoman(); }
const LLegacyEncoding& Windows1252Encoding() {
  static const LSingleByteEncoding encoding{std::span<const char16_t, 128>(kWindows1252UpperHalf)};
  return encoding;
}
// The same object that MacRomanEncoding returns.
const LLegacyEncoding& AppTextEncoding() { return MacRoman(); }

const char* NextLegacyChar(const char* text, const LLegacyEncoding& encoding) {
  if (!text || *text == '\0') return text;
  constexpr size_t kLongestCharacter = 8;
  // Limits what the encoding sees to the bytes before the NUL. The text is not empty here, so at
  // least one byte is available and the clamp below has a valid range.
  const size_t available = strnlen(text, kLongestCharacter);
  const size_t length = encoding.CharLength({reinterpret_cast<const uint8_t*>(text), available});
  return text + std::clamp<size_t>(length, 1, available);
}

std::string LegacyToUTF8(std::string_view bytes, const LLegacyEncoding& encoding) {
  std::string out;
  out.reserve(bytes.size());
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const std::span<const uint8_t> rest(data + i, bytes.size() - i);
    // Clamping to at least 1 keeps the loop moving, and clamping to the rest keeps a character cut
    // off at the end inside the text.
    const size_t length = std::clamp<size_t>(encoding.CharLength(rest), 1, rest.size());
    char32_t code_point;
    if (!encoding.ToUnicode(rest.first(length), code_point)) code_point = kReplacementChar;
    // WriteUTF8Char would write nothing for these values and the character would vanish, so the
    // replacement character takes its place.
    if (code_point > kMaxCodePoint || (code_point >= 0xD800 && code_point <= 0xDFFF)) code_point = kReplacementChar;
    AppendUTF8Char(out, code_point);
    i += length;
  }
  return out;
}

std::string ImportedTextToUTF8(std::string_view text, const LLegacyEncoding& encoding) {
  // Malformed UTF-8 is taken as legacy text as a whole: a lone 0x8E is no UTF-8 and becomes U+00E9
  // under Mac Roman. Pure ASCII is returned as it is.
  return IsStrictUTF8(text) ? std::string(text) : LegacyToUTF8(text, encoding);
}

std::string UTF8ToLegacy(std::string_view text, const LLegacyEncoding& encoding) {
  std::string out;
  out.reserve(text.size());
  size_t cursor = 0;
  char32_t code_point;
  while (cursor < text.size()) {
    // FromUnicode runs only after a good decode. Each malformed sequence and each character the
    // encoding lacks gives one '?': C3 41 becomes "?A". An encoding must append nothing when it
    // answers false, as LSingleByteEncoding does.
    if (DecodeFromView(text, cursor, code_point) != kDecodeDone || !encoding.FromUnicode(code_point, out)) {
      out += '?';
    }
  }
  return out;
}

// ---- UTF-16 ----

std::u16string UTF8ToUTF16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t cursor = 0;
  char32_t code_point = 0;
  // Malformed input needs no branch: code_point is then the replacement character and is stored
  // like any other.
  while (DecodeFromView(text, cursor, code_point) != kDecodeEnd) {
    if (code_point > 0xFFFF) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
      // DE00.
      const char32_t offset = code_point - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code_point));
    }
  }
  return out;
}

std::string UTF16ToUTF8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at];
    char32_t code_point = unit;
    // Only a high surrogate directly followed by a low one makes a pair. Otherwise just this unit
    // is replaced, and the next one is judged on its own.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
        text[at + 1] <= 0xDFFF) {
      code_point = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00);
      ++at;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      code_point = kReplacementChar;
    }
    AppendUTF8Char(out, code_point);
  }
  return out;
}

LStr UTF16ToLStr(std::u16string_view text) { return LStr(UTF16ToUTF8(text)); }

// ---- Strings from outside text ----

LStr PStrToLStr(std::span<const uint8_t> pstr) {
  if (pstr.empty()) return LStr();
  // The length byte is not taken beyond the bytes present: 5, 'a', 'b' yields "ab".
  const size_t length = std::min<size_t>(pstr[0], pstr.size() - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(pstr.data() + 1), length);
  if (IsValidUTF8(bytes)) return LStr(bytes);
  return LStr(LegacyToUTF8(bytes));
}

uint8_t LStrToPStr(std::string_view text, std::span<uint8_t> out, uint8_t max_length) {
  if (out.empty()) return 0;
  const std::string legacy = UTF8ToLegacy(text);
  // Counted after conversion, in legacy bytes, and capped so that it fits the length byte, the
  // caller's limit and the room behind that byte. Longer text is cut; bytes of `out` after the
  // text are left as they were.
  const size_t count = std::min({legacy.size(), size_t{max_length}, size_t{255}, out.size() - 1});
  out[0] = static_cast<uint8_t>(count);
  std::memcpy(out.data() + 1, legacy.data(), count);
  return static_cast<uint8_t>(count);
}

void SetAppEncText(LStr& out, const char* bytes, size_t count) {
  if (!bytes || count == 0) {
    out.SetEmpty();
    return;
  }
  out = LStr(LegacyToUTF8(std::string_view(bytes, count)));
}

// A null pointer gets length 0 and so empties `out`.
void SetAppEncCStr(LStr& out, const char* text) { SetAppEncText(out, text, text ? std::strlen(text) : 0); }

void SetAnyText(LStr& out, const char* text) {
  if (IsValidUTF8(text)) {
    out = LStr(text);
  } else {
    SetAppEncCStr(out, text);
  }
}

LStr NormalizeLineEnds(const LStr& text) {
  const std::string_view in = text.View();
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    // CR LF and LF CR are one line end; a repeated CR or LF starts the next.
    const char pair = c == '\r' ? '\n' : '\r';
    // "a\r\n\nb" becomes "a\n\nb": CR LF is taken as a pair, and the second LF is a line end of
    // its own.
    if (i + 1 < in.size() && in[i + 1] == pair) ++i;
    out += '\n';
  }
  // Text that already uses LF alone is returned as the original string.
  if (out == in) return text;
  return LStr(out);
}
