/*
 * Checks the wider set of text helpers: quoted and CSV fields, pattern matching, CRC and
 * scrambling, number text, key names and the opening of web addresses. Many tests are tables that
 * pair an input with its result and with what is left unread or where the cursor stops. Where a
 * form can be both written and read, the tests send a value through both directions and compare it
 * with the start. Most tests stand alone, but the address test uses a shared recorder and has to
 * reset it.
 */
#include "foundation/text/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/runtime/mouse_state.h"
#include "foundation/text/numbers.h"
#include "platform/headless/url_opener_headless.h"

namespace {

// One input with the reads made on it in turn. The source keeps its position between them, so each
// entry depends on those before it.
struct CsvCase {
  const char* input;
  std::vector<std::pair<std::string, bool>> fields;  // each read: text, result
  const char* rest;                                  // unread after the last read
};

TEST(CsvField, ReadsFieldsQuotesAndLineEnds) {
  // An empty field before a comma gives true, while a line end or the end of the input gives false
  // and is left in place. In "a,,c" the second read is thus true and the fourth false. A doubled
  // quote yields one quote inside a quoted field and none in an unquoted one.
  const CsvCase cases[] = {
      {"a,b", {{"a", true}}, "b"},
      {"\"x,\"\"y\"\"\",z", {{"x,\"y\"", true}}, "z"},
      {",b", {{"", true}}, "b"},
      {"\nnext", {{"", false}}, "\nnext"},
      {"a\r\nb", {{"a", true}}, "\r\nb"},
      {"\"two\nlines\"\n", {{"two\nlines", true}}, "\n"},
      {"a,,c", {{"a", true}, {"", true}, {"c", true}, {"", false}}, ""},
      {"say \"\"hi\"\"", {{"say hi", true}}, ""},
  };
  for (const CsvCase& c : cases) {
    LCharSrc src{std::string_view(c.input)};
    for (const auto& [text, result] : c.fields) {
      // A new stream for each read, so the text compared comes from that read only.
      LInlineTextStream out;
      EXPECT_EQ(ReadCSVField(src, out), result) << c.input;
      EXPECT_EQ(out.View(), text) << c.input;
    }
    // Drains the source, so it must come after the last field read.
    std::string rest(src.Remaining(), '\0');
    src.Read(rest.data(), rest.size());
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

TEST(QuotedText, ReadsQuotedWordsAndFields) {
  struct Case {
    const char* input;
    bool allow_lines;
    bool result;
    const char* text;
  };
  // The result tells an empty quoted text, which is true, from nothing but blanks, which is false.
  // Without allow_lines a line end closes the quoted text, and the read still succeeds with "cut".
  const Case cases[] = {
      {"  'it''s' tail", false, true, "it's"},
      {"\"a \"\"b\"\"\"", false, true, "a \"b\""},
      {"\"cut\nhere\"", false, true, "cut"},
      {"\"keep\nhere\"", true, true, "keep\nhere"},
      {"  plain word", false, true, "plain"},
      {"\"\"", false, true, ""},
      {"   ", false, false, ""},
  };
  for (const Case& c : cases) {
    LCharSrc src{std::string_view(c.input)};
    LInlineTextStream out;
    EXPECT_EQ(ReadQuoted(src, out, c.allow_lines), c.result) << c.input;
    EXPECT_EQ(out.View(), c.text) << c.input;
  }

  LCharSrc src{std::string_view("\"a;b\" junk;  c d ;\"e\"")};
  std::vector<std::string> fields;
  // The loop ends at the first false result. The delimiter inside the quotes does not split the
  // field, and the text between a closing quote and the next delimiter is dropped.
  for (LInlineTextStream out; ReadFieldQuoted(src, out, ';', false); out.Clear()) {
    fields.emplace_back(out.View());
  }
  EXPECT_EQ(fields, (std::vector<std::string>{"a;b", "c d", "e"}));
}

TEST(QuotedText, WriteQuotedQuotesOnlyWhenNeeded) {
  struct Case {
    const char* text;
    bool always;
    const char* written;
  };
  // A blank, a tab or a quote forces quoting, and inner quotes are doubled. Empty text is written
  // as nothing unless quoting is asked for, so a reader cannot find it again.
  const Case cases[] = {
      {"abc", false, "abc"},
      {"abc", true, "\"abc\""},
      {"a b", false, "\"a b\""},
      {"tab\there", false, "\"tab\there\""},
      {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {"", false, ""},
      {nullptr, false, ""},
      {nullptr, true, "\"\""},
  };
  for (const Case& c : cases) {
    LInlineTextStream out;
    WriteQuoted(c.text, out, c.always);
    EXPECT_EQ(out.View(), c.written) << (c.text ? c.text : "(null)");
    // Only the row with abc and always set gets here: reading back needs quotes around a non-empty
    // text.
    if (c.text && *c.text && c.always) {
      LCharSrc src{out.View()};
      LInlineTextStream back;
      ASSERT_TRUE(ReadQuoted(src, back, true));
      EXPECT_EQ(back.View(), c.text);
    }
  }
}

TEST(Matcher, KmpStaysCompleteUntilReset) {
  LKmpMatcher matcher("aab");
  EXPECT_FALSE(matcher.Feed('a'));
  EXPECT_FALSE(matcher.Feed('a'));
  // The third a does not extend "aab", but the last two still count as its beginning, so the b
  // that follows completes the match.
  EXPECT_FALSE(matcher.Feed('a'));
  EXPECT_TRUE(matcher.Feed('b'));
  EXPECT_TRUE(matcher.Feed('x'));
  matcher.Reset();
  EXPECT_FALSE(matcher.Feed('x'));

  LKmpMatcher abab("abab");
  // Overwritten by each Feed, which is enough because a completed matcher keeps returning true.
  bool found = false;
  for (const char c : std::string_view("abaabab")) found = abab.Feed(static_cast<uint8_t>(c));
  EXPECT_TRUE(found);

  LKmpMatcher empty("");
  EXPECT_TRUE(empty.IsComplete());
  EXPECT_TRUE(empty.Feed('q'));
}

TEST(Matcher, TextMatcherIgnoresCaseAndBlanksOnBothSides) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // Blanks are dropped from pattern and text alike, so a match may span words. A pattern of one
  // blank becomes empty and matches even an empty text.
  const Case cases[] = {
      {"LED", "Led par", true},
      {"LED", "L E\tD", true},
      {"Front Wash", "front   wash", true},
      {"front   wash", "FrontWash SR", true},
      {"Wash", "Was h", true},
      {"spot", "Front Wash", false},
      {"", "anything", true},
      {" ", "", true},
  };
  CTextMatcher matcher;
  for (const Case& c : cases) {
    matcher.SetPattern(c.pattern);
    EXPECT_EQ(matcher.Matches(c.text), c.matches) << c.pattern << " in " << c.text;
  }
}

TEST(Crc, CheckValueAndScramblerRoundTrip) {
  EXPECT_EQ(Crc32Of({reinterpret_cast<const uint8_t*>("123456789"), 9}), 0xCBF43926u);
  Crc32 crc;
  // Crc32 leaves the start value and the final inversion to its caller, while Crc32Of does both
  // itself. Feeding the text in two parts must give the same value as feeding it at once.
  crc.Init(0xFFFFFFFFu);
  crc.Update("1234");
  crc.Update("56789");
  EXPECT_EQ(~crc.Value(), 0xCBF43926u);
  EXPECT_EQ(Crc32Table()[1], 0x77073096u);

  const std::string secret = "pass word \xC3\xA9";
  LInlineTextStream scrambled;
  ScrambleText(secret, 0x1234ABCDu, scrambled);
  ASSERT_EQ(scrambled.Length(), secret.size());
  EXPECT_NE(scrambled.View(), secret);
  // The length travels with the pointer because scrambled bytes may include NUL, where a C string
  // would end.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(scrambled.CStr()),
                                       scrambled.Length());
  LInlineTextStream back;
  UnscrambleText(bytes, 0x1234ABCDu, back);
  EXPECT_EQ(back.View(), secret);
  // A wrong seed is not reported: the call just yields another text, even when the seeds differ
  // only in their lowest byte.
  LInlineTextStream wrong;
  UnscrambleText(bytes, 0x1234ABCEu, wrong);
  EXPECT_NE(wrong.View(), secret);
}

TEST(Crc, ScrambledBytesMayHoldNulAndStillComeBack) {
  // k = (seed & 0xFF) ^ c = 0xFF makes the stored byte 0.
  const std::string text = "\x0F" "abc";
  // The text literal is split because a, b and c are hex digits and would extend the escape.
  LInlineTextStream scrambled;
  ScrambleText(text, 0xF0u, scrambled);
  ASSERT_EQ(scrambled.Length(), 4u);
  // 0xF0 ^ 0x0F is 0xFF, so the first stored byte is 0 and only the stream's length shows that
  // four bytes are there.
  EXPECT_EQ(scrambled.View()[0], '\0');
  LInlineTextStream back;
  UnscrambleText({reinterpret_cast<const uint8_t*>(scrambled.View().data()), 4}, 0xF0u, back);
  EXPECT_EQ(back.View(), text);
}

TEST(NumberText, ReadersWritersAndParseLong) {
  EXPECT_EQ(StrToLong(" +42z"), 42);
  EXPECT_EQ(StrToLong(nullptr), 0);
  EXPECT_EQ(HexStrToULong("ff"), 255u);
  EXPECT_EQ(StrToULongAuto("0x10"), 16u);
  // A leading 0 selects octal and 0x hexadecimal, so zero-padded decimal text must not be read
  // with this function.
  EXPECT_EQ(StrToULongAuto("010"), 8u);
  EXPECT_DOUBLE_EQ(StrToDouble("2.5"), 2.5);  // under a decimal-comma locale too
  EXPECT_EQ(HexDigitValue('7'), 7u);
  EXPECT_EQ(HexDigitValue('b'), 11u);
  EXPECT_EQ(HexDigitValue('F'), 15u);
  // A character that is no hex digit gives 0, the same as '0', so a caller who needs the
  // difference must check first.
  EXPECT_EQ(HexDigitValue('G'), 0u);

  char buffer[80] = {};
  char* cursor = buffer;
  WriteDecimal(cursor, -1234);
  *cursor++ = '|';
  // The smallest value has no positive counterpart in 64 bits, so plain negation would overflow.
  WriteDecimal(cursor, INT64_MIN);
  *cursor++ = '|';
  // The count is the exact number of digits: 4 pads 2A to 002A, 1 keeps only the lowest digit, and
  // 0 writes as many as the value needs, at least one.
  WriteHexDigits(cursor, 0x2A, 4, true);
  *cursor++ = '|';
  WriteHexDigits(cursor, 0x2A, 0, false);
  *cursor++ = '|';
  WriteHexDigits(cursor, 0x2A, 1, false);
  *cursor++ = '|';
  WriteHexDigits(cursor, 0, 0, false);
  // The writers move the cursor, which marks the end of the text here.
  EXPECT_EQ(std::string(buffer, cursor), "-1234|-9223372036854775808|002A|2a|a|0");

  struct Case {
    const char* text;
    bool ok;
    int64_t value;
    size_t stop;  // cursor offset afterwards
  };
  // The stop column shows what a failure consumes: leading blanks are passed, but a lone sign is
  // not. Numbers out of range are clamped to the nearest limit, and their digits are still
  // consumed to the end.
  const Case cases[] = {
      {"  -42x", true, -42, 5},
      {"\t+7", true, 7, 3},
      {"  x", false, 0, 2},
      {"  ", false, 0, 2},
      {"-", false, 0, 0},
      {"99999999999999999999999", true, INT64_MAX, 23},
      {"-99999999999999999999999", true, INT64_MIN, 24},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    int64_t value = 0;
    EXPECT_EQ(ParseLong(p, value), c.ok) << c.text;
    // After a failure the value is left out of the check, so callers should not rely on it.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(static_cast<size_t>(p - c.text), c.stop) << c.text;
  }
}

TEST(NumberText, NormalizeTidiesOnlyWhenAsked) {
  struct Case {
    const char* text;
    bool tidy;
    const char* result;
  };
  // Tidying removes needless zeros and a bare point, and puts a 0 before a leading point. Reading
  // stops at the second point or at a foreign character, and a minus sign is not accepted. Without
  // tidying, leading blanks are still skipped.
  const Case cases[] = {
      {"007", true, "7"},       {"1.500", true, "1.5"},   {"2.000", true, "2"},
      {".5", true, "0.5"},      {"0.0", true, "0"},       {"3.05", true, "3.05"},
      {"  10.50x", true, "10.5"}, {"0.050", true, "0.05"}, {"1.2.3", true, "1.2"},
      {".", true, "0"},         {"abc", true, ""},        {"100", true, "100"},
      {"1.500", false, "1.500"}, {" 007.", false, "007."}, {"-5", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeNumberText(c.text, c.tidy).View(), c.result) << c.text << " tidy " << c.tidy;
  }
}

TEST(Keys, MidiNoteNamesAndTriggerKeys) {
  // The second argument is the octave number given to note 60. Note 127 is 10 * 12 + 7, a G five
  // octaves above that one, hence "G 9".
  EXPECT_EQ(MidiNoteName(60, 4).View(), "C 4");
  EXPECT_EQ(MidiNoteName(63, 4).View(), "D#4");
  EXPECT_EQ(MidiNoteName(0, 4).View(), "C -1");
  EXPECT_EQ(MidiNoteName(127, 4).View(), "G 9");
  int32_t note = -1;
  EXPECT_TRUE(ParseMidiNoteName("C -1", 4, note));
  EXPECT_EQ(note, 0);
  EXPECT_FALSE(ParseMidiNoteName("G#9", 4, note));  // 128

  struct Case {
    const char* text;
    LTriggerKey key;
    const char* written;  // TriggerKeyText of the key
  };
  // A name can look like a note and be something else: D3 is a numbered key, while D#4 is a note.
  // F 4 is 65, five semitones above C 4 at 60. Unknown text gives the empty key instead of an
  // error, and C4 is written back with its blank.
  const Case cases[] = {
      {"", {}, ""},
      {"7", {LTriggerKind::kNumber, 7}, "7"},
      {"q", {LTriggerKind::kLetter, 'Q'}, "Q"},
      {"?", {}, ""},
      {"F12", {LTriggerKind::kFunction, 12}, "F12"},
      {"D3", {LTriggerKind::kNumbered, 3}, "D3"},
      {"EXT", {LTriggerKind::kExternal, 0}, "EXT"},
      {"F 4", {LTriggerKind::kNote, 65}, "F 4"},
      {"D#4", {LTriggerKind::kNote, 63}, "D#4"},
      {"C4", {LTriggerKind::kNote, 60}, "C 4"},
      {"nonsense", {}, ""},
  };
  for (const Case& c : cases) {
    const LTriggerKey key = ParseTriggerKeyText(c.text);
    EXPECT_EQ(key, c.key) << c.text;
    EXPECT_EQ(TriggerKeyText(key).View(), c.written) << c.text;
  }
}

// The stored menu-key form and its display form, one table for both
// directions.
TEST(Keys, MenuKeyTextAndDisplayForms) {
  struct Case {
    const char* text;
    bool ok;
    LMenuKey key;
    const char* display;
  };
  // The last character is the key and those before it are modifiers. Command is implied unless n
  // is present, and an unknown letter such as x is ignored. A lower-case key or a control
  // character is refused.
  const Case cases[] = {
      {"A", true, {'A', kMenuKeyCommand}, "\u2318A"},
      {"csA", true, {'A', kMenuKeyControl | kMenuKeyShift | kMenuKeyCommand}, "^\u21E7\u2318A"},
      {"nF", true, {'F', 0}, "F"},
      {"oK", true, {'K', kMenuKeyOption | kMenuKeyCommand}, "\u2325\u2318K"},
      {"cnK", true, {'K', kMenuKeyControl}, "^K"},
      {"n ", true, {' ', 0}, "Space"},
      {"xA", true, {'A', kMenuKeyCommand}, "\u2318A"},
      {"sa", false, {}, ""},
      {"", false, {}, ""},
      {"c\x7F", false, {}, ""},
  };
  for (const Case& c : cases) {
    LMenuKey key;
    EXPECT_EQ(MenuKeyFromText(c.text, key), c.ok) << c.text;
    // A refused text has no key to compare or write back.
    if (!c.ok) continue;
    EXPECT_EQ(key, c.key) << c.text;
    LInlineTextStream display;
    EXPECT_TRUE(MenuKeyDisplayText(key, display));
    EXPECT_EQ(display.View(), c.display) << c.text;
    LInlineTextStream stored;
    EXPECT_TRUE(MenuKeyText(key, stored));
    // The stored text may differ from the input, since the x of "xA" is not part of the key, so
    // the keys are compared and not the texts.
    LMenuKey again;
    ASSERT_TRUE(MenuKeyFromText(stored.CStr(), again));
    EXPECT_EQ(again, key) << stored.View();
  }
  LMenuKey untouched;
  EXPECT_FALSE(MenuKeyFromText(nullptr, untouched));
}

TEST(Keys, MenuKeyFromEventKeepsShiftForLettersOnly) {
  LMenuKey key;
  LInlineTextStream out;
  EXPECT_TRUE(MenuKeyFromEvent('k', kModifierShift | kModifierCommand, key, out));
  EXPECT_EQ(key, (LMenuKey{'K', kMenuKeyShift | kMenuKeyCommand}));
  LInlineTextStream digit;
  // Shift is dropped for the digit. Command was not pressed, so the stored form below carries n
  // after the o for Option.
  EXPECT_TRUE(MenuKeyFromEvent('1', kModifierShift | kModifierOption, key, digit));
  EXPECT_EQ(key.flags, kMenuKeyOption);
  LInlineTextStream stored;
  EXPECT_TRUE(MenuKeyText(key, stored));
  EXPECT_EQ(stored.View(), "on1");
  LInlineTextStream none;
  EXPECT_FALSE(MenuKeyFromEvent(0x1B, kModifierCommand, key, none));
  EXPECT_EQ(none.Length(), 0u);
  // Option is enough to make an event a menu key candidate, Shift alone is not.
  EXPECT_TRUE(EvHasMenuModifier(kModifierOption));
  EXPECT_FALSE(EvHasMenuModifier(kModifierShift));
}

TEST(CharBufSink, CutsAndFlagsOverflowButStaysTerminated) {
  char buffer[6];
  LCharBufSink sink(buffer, sizeof buffer);
  sink.WriteText("abc");
  EXPECT_FALSE(sink.Overflow());
  sink.WriteText("defg");
  EXPECT_TRUE(sink.Overflow());
  EXPECT_STREQ(buffer, "abcde");
  // Length counts the bytes stored, five of the seven offered.
  EXPECT_EQ(sink.Length(), 5u);
  LCharBufSink none(nullptr, 0);
  none.WriteText("x");
  EXPECT_TRUE(none.Overflow());
}

TEST(WebAddress, OpenURLTextHandsTheTextToThePlatform) {
  platform::headless::RecordingUrlOpener& opener = platform::headless::HeadlessUrlOpener();
  // The recorder outlives the test, so it is emptied here and again at the end to keep its entries
  // out of other tests.
  opener.Reset();
  EXPECT_TRUE(OpenURLText("https://quorvane.example/help?topic=a b"));
  EXPECT_FALSE(OpenURLText(""));  // nothing to open: the platform is not asked
  opener.SetRefusing(true);
  EXPECT_FALSE(OpenURLText("mailto:desk@example.org"));
  // The refused address is still listed, because the platform was asked before it declined. The
  // blank in the first one shows that the text is passed on unchanged.
  EXPECT_EQ(opener.OpenedUrls(),
            (std::vector<std::string>{"https://quorvane.example/help?topic=a b", "mailto:desk@example.org"}));
  opener.Reset();
}

}  // namespace
