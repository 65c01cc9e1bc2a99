// Multipart bodies and Basic credentials come from any client on the network:
// scanning any body byte by byte must never hold more than the boundary line
// can need, hand back bytes it does not hold, crash or hang; decoding any
// credentials must never read past the text.
// Input: the boundary, a NUL, then the body; the whole input is also decoded
// as Base64 credentials.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/http/base64_decoder.h"
#include "remote/http/multipart_scanner.h"

namespace {

void Check(bool sound) {
  if (!sound) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view boundary = nul == std::string_view::npos ? std::string_view("XyZ") : input.substr(0, nul);
  const std::string_view body = nul == std::string_view::npos ? input : input.substr(nul + 1);

  CMultipartScanner scanner;
  scanner.SetBoundary(boundary);
  size_t passed = 0;
  for (char c : body) {
    const int result = scanner.Scan(static_cast<uint8_t>(c));
    Check(result >= 0 && result <= 4);
    Check(scanner.Pending().size() <= boundary.size() + 4);
    if (result == CMultipartScanner::kData) ++passed;
    if (result == CMultipartScanner::kFlush) passed += scanner.Pending().size();
  }
  Check(passed <= body.size());

  CBase64Decoder decoder;
  const uint32_t left = decoder.Feed(input.data(), static_cast<uint32_t>(input.size()));
  Check(left <= input.size());
  std::string user, password;
  SplitBasicCredentials(input, &user, &password);
  Check(user.size() + password.size() <= input.size());
  return 0;
}
