// The OSC message composer, the streaming reader (messages, bundles, nested
// bundles, cut and malformed datagrams) and the argument converters.
#include "remote/osc/osc_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_format_test {

namespace {

std::vector<uint8_t> Compose(std::string_view address, std::vector<COscArg> args) {
  std::vector<uint8_t> out;
  ComposeOscMessage(address, args, out);
  return out;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void AppendU32(std::vector<uint8_t>& to, uint32_t value) {
  Append(to, Bytes({static_cast<int>(value >> 24), static_cast<int>(value >> 16 & 0xFF),
                    static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)}));
}

// "#bundle", time tag, then each element with its size.
std::vector<uint8_t> Bundle(const std::vector<std::vector<uint8_t>>& elements, uint64_t time_tag = 1) {
  std::vector<uint8_t> out = Bytes({'#', 'b', 'u', 'n', 'd', 'l', 'e', 0});
  AppendU32(out, static_cast<uint32_t>(time_tag >> 32));
  AppendU32(out, static_cast<uint32_t>(time_tag));
  for (const auto& element : elements) {
    AppendU32(out, static_cast<uint32_t>(element.size()));
    Append(out, element);
  }
  return out;
}

// What a receiver makes of a datagram: one line per message delivered,
// "address tags: arg arg", then "!" when the reader found it malformed.
std::string Read(const std::vector<uint8_t>& datagram) {
  COscParser parser;
  parser.Reset();
  const uint8_t* cursor = datagram.data();
  const uint8_t* const end = datagram.data() + datagram.size();
  std::string out;
  std::string args;
  for (int guard = 0; guard < 100000; ++guard) {
    const COscParser::Event event = parser.Next(cursor, end);
    EXPECT_LE(cursor, end);
    if (event == COscParser::kMalformed) return out + "!";
    if (event == COscParser::kMore) {
      EXPECT_EQ(cursor, end);
      return out;
    }
    if (event == COscParser::kHeader) args.clear();
    if (event == COscParser::kArgument) {
      const COscArg& arg = parser.Arg();
      args += " ";
      switch (arg.type) {
        case 'b':
          args += "b" + std::to_string(arg.blob.size());
          for (uint8_t b : arg.blob) args += ":" + std::to_string(b);
          break;
        case 's':
          args += "'" + std::string(arg.text) + "'";
          break;
        default:
          args += OscArgToText(arg).empty() ? std::string(1, static_cast<char>(arg.type)) : OscArgToText(arg);
      }
    }
    if (event == COscParser::kMessageDone) out += parser.Address() + " ," + parser.TypeTags() + ":" + args + "\n";
  }
  ADD_FAILURE() << "the reader does not end";
  return out;
}

TEST(OscComposer, WritesTheByteLayoutsOfStringsTagsAndArguments) {
  struct Case {
    const char* what;
    std::vector<uint8_t> composed;
    std::vector<uint8_t> expected;
  };
  const uint8_t blob5[] = {1, 2, 3, 4, 5};
  const uint8_t blob8[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t blob1[] = {0};
  const Case cases[] = {
      {"a 4-character address gets four NULs; no arguments is \",\\0\\0\\0\"",
       Compose("/dmx", {}),
       Bytes({'/', 'd', 'm', 'x', 0, 0, 0, 0,  // address
              ',', 0, 0, 0})},                 // no tags
      {"a 5-byte blob is padded by 3",
       Compose("/b", {COscArg::Blob(blob5)}),
       Bytes({'/', 'b', 0, 0,         //
              ',', 'b', 0, 0,         //
              0, 0, 0, 5,             // length
              1, 2, 3, 4, 5, 0, 0, 0  // bytes and padding
       })},
      {"an 8-byte blob is not padded",
       Compose("/b", {COscArg::Blob(blob8)}),
       Bytes({'/', 'b', 0, 0, ',', 'b', 0, 0, 0, 0, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8})},
      {"a 1-byte blob takes three zero bytes",
       Compose("/dmx", {COscArg::Blob(blob1)}),
       Bytes({'/', 'd', 'm', 'x', 0, 0, 0, 0, ',', 'b', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0})},
      {"int, float, text, time tag and the tags without values",
       Compose("/abc", {COscArg::Int(-2), COscArg::Float(0.5f), COscArg::Text("Intro"), COscArg::TimeTag(0x0102030405060708),
                        COscArg::Tag('T'), COscArg::Tag('N')}),
       Bytes({'/', 'a', 'b', 'c', 0, 0, 0, 0,                 // 4 characters, 4 NULs
              ',', 'i', 'f', 's', 't', 'T', 'N', 0,            // 7 tags, one NUL
              0xFF, 0xFF, 0xFF, 0xFE,                          // -2
              0x3F, 0x00, 0x00, 0x00,                          // 0.5f
              'I', 'n', 't', 'r', 'o', 0, 0, 0,                //
              0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})},  // time tag
      {"a text stops at its NUL; three tags take one NUL",
       Compose("/x", {COscArg::Text(std::string_view("ab\0cd", 5)), COscArg::Int(1), COscArg::Int(2)}),
       Bytes({'/', 'x', 0, 0, ',', 's', 'i', 'i', 0, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 1, 0, 0, 0, 2})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.composed, c.expected) << c.what;
}

TEST(OscParser, ReadsBackWhatTheComposerWrites) {
  const uint8_t blob[] = {0, 255, 7};
  EXPECT_EQ(Read(Compose("/dmx", {})), "/dmx ,:\n");
  EXPECT_EQ(Read(Compose("/scene", {COscArg::Text("Intro"), COscArg::Int(3), COscArg::Float(2.0f), COscArg::Blob(blob),
                                    COscArg::Tag('T'), COscArg::Tag('F'), COscArg::Tag('N'), COscArg::Tag('I'),
                                    COscArg::TimeTag(3ull << 32)})),
            "/scene ,sifbTFNIt: 'Intro' 3 2 b3:0:255:7 1 0 N I 3\n");
  // An empty blob and a T as the datagram's last bytes still end the message.
  EXPECT_EQ(Read(Compose("/b", {COscArg::Blob({})})), "/b ,b: b0\n");
  EXPECT_EQ(Read(Compose("/t", {COscArg::Tag('T')})), "/t ,T: 1\n");
}

TEST(OscParser, BundlesDeliverEveryMessageInOrderNestedOnesIncluded) {
  const auto one = Compose("/a", {COscArg::Int(1)});
  const auto two = Compose("/b", {COscArg::Text("x")});
  const auto three = Compose("/c", {});
  EXPECT_EQ(Read(Bundle({one, two, three})), "/a ,i: 1\n/b ,s: 'x'\n/c ,:\n");
  // A bundle as the first element of another: its messages, then the next.
  EXPECT_EQ(Read(Bundle({Bundle({one, two}), three})), "/a ,i: 1\n/b ,s: 'x'\n/c ,:\n");
  EXPECT_EQ(Read(Bundle({one, Bundle({Bundle({two})}), Bundle({}), three})), "/a ,i: 1\n/b ,s: 'x'\n/c ,:\n");
  // Bytes left in an element after its message are skipped; an empty element
  // is passed over.
  auto padded = one;
  Append(padded, Bytes({9, 9, 9, 9}));
  EXPECT_EQ(Read(Bundle({padded, {}, two})), "/a ,i: 1\n/b ,s: 'x'\n");
}

TEST(OscParser, CutAndMalformedDatagramsDeliverNothingPartialAndNeverReadPastTheirBytes) {
  const auto one = Compose("/a", {COscArg::Int(1)});
  const auto two = Compose("/b", {COscArg::Text("longer text")});
  const auto three = Compose("/c", {});
  const auto whole = Bundle({one, two, three});
  // Cut anywhere inside the second element: the first message only. Each cut
  // is a copy of its own, so ASan sees a read past it.
  const size_t second_starts = 16 + 4 + one.size() + 4;
  for (size_t cut = second_starts - 4; cut < second_starts + two.size(); ++cut) {
    const std::vector<uint8_t> datagram(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_EQ(Read(datagram), "/a ,i: 1\n") << "cut at " << cut;
  }
  // Every cut of a message yields nothing.
  const auto message = Compose("/scene", {COscArg::Text("Intro"), COscArg::Blob(std::vector<uint8_t>(9, 1)), COscArg::Int(5)});
  for (size_t cut = 0; cut < message.size(); ++cut) {
    const std::vector<uint8_t> datagram(message.begin(), message.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_EQ(Read(datagram), "") << "cut at " << cut;
  }

  struct Case {
    const char* what;
    std::vector<uint8_t> datagram;
    std::string expected;
  };
  auto ih = Compose("/x", {COscArg::Int(1)});
  ih[5] = 'i';
  ih[6] = 'h';
  auto lying_blob = Compose("/x", {COscArg::Blob(std::vector<uint8_t>(4, 7))});
  lying_blob[8] = 0x7F;  // claims about 2 GB
  auto long_element = Bundle({Bundle({one}), three});
  // The inner bundle's element claims far more than the inner bundle holds.
  long_element[16 + 4 + 16 + 3] = 0xF0;
  const Case cases[] = {
      {"\",ih\" stops the bundle", Bundle({one, ih, three}), "/a ,i: 1\n!"},
      {"no type tags", Bytes({'/', 'x', 0, 0, 0, 0, 0, 1}), "!"},
      {"a double tag", Compose("/x", {COscArg::Tag('d')}), "!"},
      {"a blob claiming more than the datagram", lying_blob, ""},
      // Read to its claimed end, the inner element would swallow the next one.
      {"an element running past its enclosing one is cut there", long_element, "/a ,i: 1\n/c ,:\n"},
      {"an element size claiming more than the datagram", [&] {
         auto b = Bundle({one});
         b[16] = 0x40;
         return b;
       }(),
       "/a ,i: 1\n"},
      {"a bundle cut inside its time tag", Bytes({'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 1, 2}), ""},
      {"an address never ended", Bytes({'/', 'x', 'y', 'z'}), ""},
      {"an empty datagram", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.datagram), c.expected) << c.what;
}

TEST(OscParser, TheFirstBundleTimeTagIsKeptAndIgnored) {
  COscParser parser;
  parser.Reset();
  const auto datagram = Bundle({Bundle({Compose("/a", {})}, 5)}, 0x0000000100000002ull);
  const uint8_t* cursor = datagram.data();
  EXPECT_EQ(parser.Next(cursor, datagram.data() + datagram.size()), COscParser::kBundle);
  EXPECT_EQ(parser.Next(cursor, datagram.data() + datagram.size()), COscParser::kBundle);
  EXPECT_EQ(parser.TimeTag(), 0x0000000100000002ull);
}

TEST(OscConverters, FollowTheirTablesInAnyLocale) {
  // The suite runs under de_DE.UTF-8; set it here too where it exists.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  struct IntCase {
    COscArg arg;
    int32_t expected;
  };
  const IntCase ints[] = {
      {COscArg::Float(2.5f), 3},     {COscArg::Float(-2.5f), -3},       {COscArg::Float(2.49f), 2},
      {COscArg::Text("12abc"), 12},  {COscArg::Text(" +7"), 7},          {COscArg::Text("abc"), 0},
      {COscArg::Tag('T'), 1},        {COscArg::Tag('F'), 0},             {COscArg::Tag('N'), 0},
      {COscArg::Int(-40), -40},      {COscArg::TimeTag(9ull << 32 | 5), 9}, {COscArg::Float(1e20f), INT32_MAX},
      {COscArg::Text("99999999999"), INT32_MAX},
  };
  for (const IntCase& c : ints) EXPECT_EQ(OscArgToInt(c.arg), c.expected) << static_cast<char>(c.arg.type);
  EXPECT_EQ(OscArgToFloat(COscArg::Text("2.5")), 2.5);
  EXPECT_EQ(OscArgToFloat(COscArg::Text("2,5")), 2.0);  // the C rules: a comma ends the number
  EXPECT_EQ(OscArgToFloat(COscArg::Int(3)), 3.0);
  EXPECT_EQ(OscArgToFloat(COscArg::Tag('T')), 1.0);
  EXPECT_EQ(OscArgToFloat(COscArg::TimeTag(3ull << 31)), 1.5);
  EXPECT_EQ(OscArgToFloat(COscArg::Blob({})), 0.0);
  struct TextCase {
    COscArg arg;
    const char* expected;
  };
  const TextCase texts[] = {
      {COscArg::Float(2.0f), "2"},   {COscArg::Float(1.26f), "1.3"}, {COscArg::Float(-0.01f), "0"},
      {COscArg::Float(-1.5f), "-1.5"}, {COscArg::Int(-12), "-12"},   {COscArg::Tag('T'), "1"},
      {COscArg::Tag('F'), "0"},      {COscArg::Tag('N'), ""},        {COscArg::Text("Intro"), "Intro"},
      {COscArg::TimeTag(5ull << 31), "2.5"},
  };
  for (const TextCase& c : texts) EXPECT_EQ(OscArgToText(c.arg), c.expected);
  std::setlocale(LC_ALL, "C");
}

}  // namespace

}  // namespace osc_format_test
