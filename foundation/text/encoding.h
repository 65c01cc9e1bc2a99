// Text encodings: UTF-8 inside, the legacy encoding (Mac OS Roman) for old
// documents and imported files.
// The check that decides between the two (IsValidUTF8) looks at byte
// structure only, so that stored text keeps the meaning it always had.
// Decoding to code points is strict (RFC 3629): an overlong form, a
// surrogate, anything above U+10FFFF or a broken sequence is malformed and
// stands as U+FFFD. Legacy text converts one character at a time from a
// built-in table; a character without a Unicode form becomes U+FFFD and
// conversion goes on, so reading never stops short. Writing to the legacy
// encoding turns what it cannot hold into "?".
// DecomposeUTF8 writes normalisation form D: Hangul syllables by arithmetic,
// other characters by the Unicode Character Database's canonical mappings
// (applied again to their parts), combining marks stably sorted by class.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "foundation/text/char_src.h"
#include "foundation/text/lstr.h"
#include "foundation/text/text_stream.h"

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

// ---- UTF-8 ----

// Byte structure only: every lead byte with two, three or four leading ones
// is followed by that many minus one continuation bytes. A null or empty text
// is valid.
bool IsValidUTF8(const char* text);
bool IsValidUTF8(std::string_view text);
// Strict RFC 3629 UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); the check for file names and for text handed to the platform.
bool IsStrictUTF8(std::string_view text);

// Past the current character (and its continuation bytes); a null pointer or
// one at the NUL stays where it is.
const char* NextUTF8Char(const char* text);

// Writes 1 to 4 bytes; false, writing nothing, for surrogates and values past
// U+10FFFF.
bool WriteUTF8Char(LTextWriter& writer, char32_t code_point);
void AppendUTF8Char(std::string& out, char32_t code_point);

inline constexpr uint32_t kDecodeDone = 0;
inline constexpr uint32_t kDecodeEnd = 1;        // the source ended before the first byte
inline constexpr uint32_t kDecodeMalformed = 2;  // the code point is then U+FFFD
// Reads one character. A broken sequence leaves the byte that broke it to be
// read next.
uint32_t DecodeUTF8Char(LCharSrc& source, char32_t& code_point);

// Canonical decomposition of a UTF-8 text; false at the first malformed
// sequence (what came before it is written).
bool DecomposeUTF8(const char* text, LTextWriter& writer);
bool DecomposeUTF8(std::string_view text, std::string& out);

// ---- UTF-16 ----

// Malformed UTF-8 becomes U+FFFD; code points past U+FFFF become surrogate
// pairs.
std::u16string UTF8ToUTF16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string UTF16ToUTF8(std::u16string_view text);
LStr UTF16ToLStr(std::u16string_view text);

// ---- Legacy encodings ----

// A byte encoding other than UTF-8. Only single-byte encodings exist today;
// the interface leaves room for a per-import choice later.
class LLegacyEncoding {
 public:
  virtual ~LLegacyEncoding() = default;
  // The byte count of the character at the start of `bytes` (at least 1 for
  // a non-empty span, never more than its size).
  virtual size_t CharLength(std::span<const uint8_t> bytes) const;
  // The code point of one character; false when it has none.
  virtual bool ToUnicode(std::span<const uint8_t> character, char32_t& code_point) const = 0;
  // Appends the bytes of a code point; false when the encoding cannot hold it.
  virtual bool FromUnicode(char32_t code_point, std::string& out) const = 0;
};

// ASCII below 0x80 and a 128-entry table above it (0 marks a byte without a
// Unicode form).
class LSingleByteEncoding final : public LLegacyEncoding {
 public:
  explicit LSingleByteEncoding(std::span<const char16_t, 128> upper_half) noexcept : m_upper_half(upper_half) {}
  bool ToUnicode(std::span<const uint8_t> character, char32_t& code_point) const override;
  bool FromUnicode(char32_t code_point, std::string& out) const override;

 private:
  std::span<const char16_t, 128> m_upper_half;
};

const LLegacyEncoding& MacRomanEncoding();
// Windows-1252: ISO 8859-1 with typographic characters at 0x80-0x9F, the
// 8-bit encoding of the cue files and tables that other systems write.
const LLegacyEncoding& Windows1252Encoding();
// The application's legacy text encoding: Mac OS Roman, the encoding of
// documents written on macOS.
const LLegacyEncoding& AppTextEncoding();

// Past one legacy character of a NUL-terminated text; at the NUL it stays.
const char* NextLegacyChar(const char* text, const LLegacyEncoding& encoding = AppTextEncoding());

// Whole texts. Unconvertible characters become U+FFFD (to UTF-8) or "?" (to
// the legacy encoding); malformed UTF-8 counts as unconvertible.
std::string LegacyToUTF8(std::string_view bytes, const LLegacyEncoding& encoding = AppTextEncoding());
std::string UTF8ToLegacy(std::string_view text, const LLegacyEncoding& encoding = AppTextEncoding());
// A text read from a file another program wrote: kept when it is UTF-8
// (strictly, so that no invalid sequence reaches a document), else converted
// from `encoding`.
std::string ImportedTextToUTF8(std::string_view text, const LLegacyEncoding& encoding);

// ---- Strings from outside text ----

// The bytes as they are.
inline void SetUTF8CStr(LStr& out, const char* text) { out = LStr(text); }
// Converts from the application text encoding; a null text gives "".
void SetAppEncText(LStr& out, const char* bytes, size_t count);
void SetAppEncCStr(LStr& out, const char* text);
// Keeps UTF-8 (by IsValidUTF8), converts anything else as legacy text.
void SetAnyText(LStr& out, const char* text);

// A length-prefixed text: its first byte counts the bytes after it (bytes
// the span lacks are not read). Valid UTF-8 (IsValidUTF8) is taken as it is,
// anything else as legacy text. An empty span gives "".
LStr PStrToLStr(std::span<const uint8_t> pstr);
// The text in the application encoding as a length-prefixed text in `out`:
// out[0] counts the bytes copied, which is the converted text cut to
// `max_length`, to 255 and to the room after out[0]. Returns the count; an
// empty `out` takes nothing.
uint8_t LStrToPStr(std::string_view text, std::span<uint8_t> out, uint8_t max_length);

// Every line end (CR, LF, CR LF or LF CR) becomes one LF; a text that has
// nothing to change comes back as the same string object.
LStr NormalizeLineEnds(const LStr& text);

// A NUL-terminated copy of a UTF-8 text in the application text encoding,
// for calls that want legacy C text.
class LAppEncText {
 public:
  explicit LAppEncText(std::string_view utf8) : m_text(UTF8ToLegacy(utf8)) {}
  const char* CStr() const noexcept { return m_text.c_str(); }
  size_t Length() const noexcept { return m_text.size(); }

 private:
  std::string m_text;
};
