/*
 * Draws text out of streams and strings through character sources and compares the bytes that
 * arrive with the expected UTF-8. The small cases cover a byte order mark, stepping back, and
 * characters the legacy encoding cannot convert. The large one uses Python's Mac Roman decoder as
 * an independent reference, so it needs python3 installed and a writable /tmp.
 */
#include "foundation/text/encoding_readers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <span>
#include <string>

#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "tests/support/text_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace encoding_readers_test {

namespace {

TEST(CharSources, StreamSourceSkipsAByteOrderMark) {
  const uint8_t with_mark[] = {0xEF, 0xBB, 0xBF, 0x3C, 0x61};
  LMemStrm marked{std::span<const uint8_t>(with_mark)};
  LStrmCharSrc marked_source(marked);
  EXPECT_EQ(Rest(marked_source), "<a");

  // Two bytes of the mark followed by "<" are ordinary content, so the bytes looked at while
  // testing for the mark must still be handed out, starting with 0xEF.
  const uint8_t broken_mark[] = {0xEF, 0xBB, 0x3C};
  LMemStrm broken{std::span<const uint8_t>(broken_mark)};
  LStrmCharSrc broken_source(broken);
  char c;
  ASSERT_TRUE(broken_source.GetChar(c));
  EXPECT_EQ(static_cast<uint8_t>(c), 0xEF);
  broken_source.UngetChar();
  ASSERT_TRUE(broken_source.GetChar(c));
  EXPECT_EQ(static_cast<uint8_t>(c), 0xEF);

  LStr text("held");
  LStrCharSrc string_source(text);
  text = LStr("replaced");  // the source keeps its own reference
  EXPECT_EQ(Rest(string_source), "held");
}

// A legacy encoding that has no Unicode form for "B".
class RefusingEncoding final : public LLegacyEncoding {
 public:
  bool ToUnicode(std::span<const uint8_t> character, char32_t& code_point) const override {
    if (character[0] == 'B') return false;
    return MacRomanEncoding().ToUnicode(character, code_point);
  }
  bool FromUnicode(char32_t code_point, std::string& out) const override {
    return MacRomanEncoding().FromUnicode(code_point, out);
  }
};

TEST(LineReader, AnUnconvertibleCharacterReadsAsReplacementAndReadingGoesOn) {
  std::string text(10000, 'a');
  // The refused byte has 5000 letters before it and 4999 after it, so a lost or shifted byte would
  // show. The output is two bytes longer than the input because U+FFFD takes three bytes.
  text[5000] = 'B';
  LMemStrm stream{std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())};
  const RefusingEncoding refusing;
  LLineReader reader(stream, refusing);
  std::string expected = text;
  expected.replace(5000, 1, "\xEF\xBF\xBD");
  EXPECT_EQ(Rest(reader), expected);
}

TEST(LineReader, UngetAndTheStreamPositionAfterwards) {
  const std::string text = "x\x8Ey\0z";
  const std::string bytes(text.data(), 5);
  LMemStrm stream{std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())};
  {
    // The inner block ends the reader's life before the stream position is checked.
    LLineReader reader(stream);
    char c;
    ASSERT_TRUE(reader.GetChar(c));
    ASSERT_TRUE(reader.GetChar(c));
    EXPECT_EQ(static_cast<uint8_t>(c), 0xC3);
    // Byte 0x8E became C3 A9 and just C3 has been taken. Stepping back undoes one output byte, not
    // a whole input character, so C3 comes again.
    reader.UngetChar();
    std::string rest;
    // GetChar succeeds on the NUL here, so the count of four ends the loop, not the NUL. A fifth
    // call could consume more input and move the final position.
    for (int i = 0; i < 4 && reader.GetChar(c); ++i) rest += c;
    EXPECT_EQ(rest, std::string("\xC3\xA9y\0", 4));  // a NUL is handed out as 0
  }
  EXPECT_EQ(stream.Pos(), 4u);  // just after the NUL, the last byte consumed
}

TEST(LineReader, TenMegabytesOfMacRomanMatchPython) {
  const char kPython[] = "/usr/bin/python3";
  ASSERT_EQ(access(kPython, X_OK), 0) << "install python3";
  char input_path[] = "/tmp/mac-roman-XXXXXX";
  const int fd = mkstemp(input_path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string output_path = std::string(input_path) + ".utf8";
  {
    std::mt19937 random(1234);
    std::string bytes(10u << 20, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Python opens it.
    std::ofstream(input_path, std::ios::binary) << bytes;
  }
  const std::string command = std::string(kPython) +
                              " -c \"import sys; open(sys.argv[2], 'wb').write(open(sys.argv[1], 'rb').read()"
                              ".decode('mac_roman').encode('utf-8'))\" " +
                              input_path + " " + output_path;
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream expected_file(output_path, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(expected_file)), {});

  LBufForkStrm stream(LocationFromPath(input_path), 0);
  ASSERT_EQ(stream.Error(), 0u);
  LLineReader reader(stream);
  std::string actual;
  actual.reserve(expected.size());
  char c;
  while (reader.GetChar(c)) actual += c;
  unlink(input_path);
  unlink(output_path.c_str());
  ASSERT_EQ(actual.size(), expected.size());
  // A plain comparison keeps a mismatch from printing both texts, megabytes each.
  EXPECT_TRUE(actual == expected);
}

}  // namespace

}  // namespace encoding_readers_test
