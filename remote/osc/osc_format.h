// OSC 1.0 binary messages: the argument record both directions share, the
// composer of outgoing messages, the streaming reader of incoming datagrams
// and the argument converters the listeners use.
// Format: big-endian numbers; an OSC string is its bytes, one NUL, then NULs
// to the next multiple of four (one to four NULs); a message is an address
// string, a type-tag string ("," and one tag per argument) and the
// arguments; a blob is a u32 length, the bytes and zeros to a multiple of
// four (none when the length is one). A bundle is "#bundle", an 8-byte time
// tag and size-prefixed elements, each a message or a bundle.
// This dialect: tags i f s b t T F N I only (any other ends the datagram);
// time tags are read and ignored, so every message of a bundle is delivered
// at once, in the order it stands; padding bytes are not checked; the
// composer writes single messages, never bundles.
// The reader never reads past the bytes it is given, whatever a string,
// blob or element size claims, allocates nothing from a claimed length, and
// drops the rest of a datagram at a malformed part. Texts and blobs it hands
// out point into the datagram and live as long as its bytes.
// Any thread; one reader per receiving thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One argument. The value that counts is the one its type tag names; texts
// and blobs point into the caller's bytes (the datagram on receive, the
// caller's data on send).
struct COscArg {
  uint32_t type = 0;  // the type tag character
  int32_t int_value = 0;
  float float_value = 0;
  uint64_t time_tag = 0;  // 32-bit seconds, 32-bit fraction
  std::string_view text;
  std::span<const uint8_t> blob;

  static COscArg Int(int32_t value) noexcept {
    COscArg arg;
    arg.type = 'i';
    arg.int_value = value;
    return arg;
  }
  static COscArg Float(float value) noexcept {
    COscArg arg;
    arg.type = 'f';
    arg.float_value = value;
    return arg;
  }
  static COscArg Text(std::string_view value) noexcept {
    COscArg arg;
    arg.type = 's';
    arg.text = value;
    return arg;
  }
  static COscArg Blob(std::span<const uint8_t> value) noexcept {
    COscArg arg;
    arg.type = 'b';
    arg.blob = value;
    return arg;
  }
  static COscArg TimeTag(uint64_t value) noexcept {
    COscArg arg;
    arg.type = 't';
    arg.time_tag = value;
    return arg;
  }
  // T, F, N or I: no value.
  static COscArg Tag(char tag) noexcept {
    COscArg arg;
    arg.type = static_cast<uint8_t>(tag);
    return arg;
  }
};

using COscArgList = std::vector<COscArg>;

// Appends one message to `out`: the address as an OSC string (an address of
// a multiple of four bytes gets four NULs), the type tags padded likewise,
// then each argument. A text stops at its first NUL. A tag outside the nine
// writes its character among the tags and no value.
void ComposeOscMessage(std::string_view address, std::span<const COscArg> args, std::vector<uint8_t>& out);

// The streaming reader: Next walks a datagram and reports what it found.
class COscParser {
 public:
  enum Event : int {
    kMore = 0,         // the bytes are used up
    kMalformed = 1,    // stop: the rest of the datagram is dropped
    kHeader = 2,       // a message's address and type tags are complete
    kArgument = 3,     // one argument is ready (Arg)
    kMessageDone = 4,  // the message's arguments are all read
    kBundle = 5,       // a bundle's time tag was read
  };
  static constexpr size_t kInlineText = 2048;  // address and tag room kept between datagrams

  COscParser();

  // A new datagram starts.
  void Reset();
  // Reads from `cursor` up to `end` (the whole datagram's end, `cursor` at
  // its start after Reset), advances the cursor and answers one event.
  // Elements of a bundle, nested ones included, are read one after the
  // other: the reader answers kMore only once the cursor reached `end`. A
  // message cut by the end of its element or of the datagram is never
  // completed; an element reaching past its enclosing one is read up to
  // that one's end.
  Event Next(const uint8_t*& cursor, const uint8_t* end);

  const std::string& Address() const noexcept { return m_address; }
  // The tags without the leading ",".
  const std::string& TypeTags() const noexcept { return m_type_tags; }
  // The outermost bundle's time tag.
  uint64_t TimeTag() const noexcept { return m_time_tag; }
  // After kArgument: the argument; a text or blob is cut where the message's
  // bytes end (the message then never completes).
  const COscArg& Arg() const noexcept { return m_arg; }
  uint64_t Consumed() const noexcept { return m_consumed; }

 private:
  enum class State : uint8_t {
    kAddress,
    kAlignAddress,
    kTypeTags,
    kAlignTags,
    kArguments,
    kText,
    kBlob,
    kAlignArgument,
    kMessageDone,
    kBundleTime,
    kElementSize,
  };

  // Moves to the next element once the current one is used up; false when
  // the outermost bundle is finished.
  bool NextElement(uint64_t datagram_end);
  // Whether the current state can go on only with another byte.
  bool NeedsBytes() const;

  std::string m_address;
  std::string m_type_tags;
  uint64_t m_time_tag = 0;
  uint64_t m_consumed = 0;
  uint64_t m_need = 0;
  uint64_t m_element_end = 0;  // 0 outside bundles
  bool m_in_bundle = false;
  uint8_t m_scratch[8] = {};
  State m_state = State::kAddress;
  uint8_t m_tag = 0;
  size_t m_tag_index = 0;
  uint8_t m_fill = 0;
  std::vector<uint64_t> m_enclosing_ends;
  COscArg m_arg;
};

// The converters listeners use on any argument.
// i gives the value; f rounds half away from zero (held to the int32_t
// range, NaN gives 0); T gives 1; s reads a decimal integer as strtol does
// (held to the range); t gives the time tag's seconds; anything else 0.
int32_t OscArgToInt(const COscArg& arg);
// f gives the value; i converts; T gives 1; s reads a number as strtod does;
// t gives the time tag in seconds; anything else 0.
double OscArgToFloat(const COscArg& arg);
// F "0", T "1"; f with one decimal, a trailing zero and point removed ("-0"
// becomes "0"); i in decimal; s the text; t its seconds as f; else empty.
std::string OscArgToText(const COscArg& arg);
