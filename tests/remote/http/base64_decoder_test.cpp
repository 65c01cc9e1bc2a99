#include "remote/http/base64_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace base64_decoder_test {

namespace {

// Feeds the whole text, taking bytes after every character as the server does.
struct Fed {
  uint32_t left;
  std::string bytes;
};

Fed FeedAll(CBase64Decoder& decoder, std::string_view text) {
  Fed fed{0, {}};
  fed.left = decoder.Feed(text.data(), static_cast<uint32_t>(text.size()));
  while (decoder.PendingBits() >= 8) fed.bytes.push_back(static_cast<char>(decoder.TakeByte()));
  return fed;
}

TEST(Base64Decoder, FeedStopsWhereTheTextEnds) {
  struct Case {
    std::string_view text;
    uint32_t left;
    std::string_view bytes;
  };
  // The decoded bytes agree with coreutils `base64 -d` up to the stop.
  const Case cases[] = {
      {"TWFu", 0, "Man"},
      {"TWE=", 0, "Ma"},          // one "=": two bytes
      {"TQ==", 0, "M"},
      {"TQ===", 1, "M"},          // a third "=" stops
      {"TQ==TWFu", 4, "M"},       // an alphabet character after "=" stops
      {"TWFu TWFu", 5, "Man"},    // white space stops
      {"TWFu\r\n", 2, "Man"},
      {"TW*u", 2, "M"},           // anything else stops
      {"+/+/", 0, "\xFB\xFF\xBF"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    CBase64Decoder decoder;
    const Fed fed = FeedAll(decoder, c.text);
    EXPECT_EQ(fed.left, c.left) << c.text;
    EXPECT_EQ(fed.bytes, c.bytes) << c.text;
  }
}

TEST(Base64Decoder, TakeByteWithFewerThanEightBitsChangesNothing) {
  CBase64Decoder decoder;
  ASSERT_EQ(decoder.Feed("T", 1), 0u);
  EXPECT_EQ(decoder.PendingBits(), 6u);
  EXPECT_EQ(decoder.TakeByte(), 0);
  EXPECT_EQ(decoder.PendingBits(), 6u);
  ASSERT_EQ(decoder.Feed("Q", 1), 0u);
  EXPECT_EQ(decoder.TakeByte(), 'M');
  EXPECT_EQ(decoder.PendingBits(), 4u);
  decoder.Reset();
  EXPECT_EQ(decoder.PendingBits(), 0u);
}

TEST(Base64Decoder, AnUntakenStreamNeverShiftsPastItsBits) {
  CBase64Decoder decoder;
  const std::string long_text(200, 'A');
  EXPECT_EQ(decoder.Feed(long_text.data(), static_cast<uint32_t>(long_text.size())), 0u);
  while (decoder.PendingBits() >= 8) EXPECT_EQ(decoder.TakeByte(), 0);
}

TEST(Base64Decoder, BasicCredentialsSplitAtTheFirstColon) {
  struct Case {
    std::string_view token;
    std::string_view user;
    std::string_view password;
  };
  const Case cases[] = {
      {"dXNlcjpwYTpzcw==", "user", "pa:ss"},  // curl -u user:pa:ss
      {"OnB3", "", "pw"},                     // curl -u :pw
      {"dXNlcg==", "user", ""},               // no colon at all
      {"dXNlcjo=", "user", ""},
  };
  for (const Case& c : cases) {
    std::string user = "x", password = "x";
    SplitBasicCredentials(c.token, &user, &password);
    EXPECT_EQ(user, c.user) << c.token;
    EXPECT_EQ(password, c.password) << c.token;
  }
}

}  // namespace

}  // namespace base64_decoder_test
