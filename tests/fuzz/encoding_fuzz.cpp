// Text from imported files and other programs: the UTF-8 checks, the strict
// decoder, canonical decomposition and the legacy line reader must neither
// crash nor hand out anything but well-formed UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/text/encoding.h"
#include "foundation/text/encoding_readers.h"
#include "foundation/files/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text(bytes);

  (void)IsValidUTF8(text.c_str());
  const bool strict = IsStrictUTF8(bytes);

  LCharSrc source(bytes);
  char32_t code_point;
  std::string decoded;
  while (true) {
    const uint32_t result = DecodeUTF8Char(source, code_point);
    if (result == kDecodeEnd) break;
    if (result == kDecodeMalformed && code_point != kReplacementChar) std::abort();
    AppendUTF8Char(decoded, code_point);  // a broken sequence leaves its breaking byte: progress is made
  }
  if (!IsStrictUTF8(decoded)) std::abort();

  std::string decomposed;
  if (DecomposeUTF8(text, decomposed) && !IsStrictUTF8(decomposed)) std::abort();
  if (strict && bytes.find('\0') == std::string_view::npos && !DecomposeUTF8(text, decomposed)) std::abort();

  const std::string converted = LegacyToUTF8(bytes);
  if (!IsStrictUTF8(converted)) std::abort();
  LMemStrm stream{std::span<const uint8_t>(data, size)};
  LLineReader reader(stream);
  std::string read;
  char c;
  while (reader.GetChar(c)) read += c;
  if (read != converted) std::abort();
  (void)UTF8ToLegacy(bytes);
  return 0;
}
