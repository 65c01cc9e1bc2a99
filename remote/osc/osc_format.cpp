/*
 * Writes OSC messages into a byte vector and reads datagrams back through a state machine that
 * returns one event per call. Next loops over the states, limiting each read to the current bundle
 * element or the datagram, and asks NeedsBytes and NextElement what to do when that limit is
 * reached. The byte count since Reset drives both alignment and element ends, so Reset must
 * precede each datagram and the cursor must be passed back unchanged. The converters at the end
 * turn an argument of whatever tag into an int, a double or text.
 */
#include "remote/osc/osc_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/text/numbers.h"

namespace {

constexpr std::string_view kBundleAddress = "#bundle";

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// The bytes up to the first NUL, then 1 to 4 NULs to a multiple of four
// (counted from the message's start, which is itself aligned).
void PutOscString(std::vector<uint8_t>& out, std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  out.insert(out.end(), text.begin(), text.end());
  // The result is 1 to 4, never 0, so the terminator is always there: 5 bytes get 3 NULs, 4 bytes
  // get 4.
  const size_t pad = 4 - text.size() % 4;
  out.insert(out.end(), pad, 0);
}

uint64_t BigEndian(const uint8_t* bytes, size_t count) {
  uint64_t value = 0;
  for (size_t k = 0; k < count; ++k) value = value << 8 | bytes[k];
  return value;
}

bool IsArgumentTag(uint8_t tag) {
  switch (tag) {
    case 'i':
    case 'f':
    case 's':
    case 'b':
    case 't':
    case 'T':
    case 'F':
    case 'N':
    case 'I':
      return true;
    default:
      return false;
  }
}

// Casting a double outside the int32_t range is undefined behaviour, so NaN and both limits are
// handled before the cast.
int32_t ClampToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

constexpr double kTimeTagUnit = 4294967296.0;  // 2^32: one second in time-tag fractions

}  // namespace

void ComposeOscMessage(std::string_view address, std::span<const COscArg> args, std::vector<uint8_t>& out) {
  PutOscString(out, address);
  const size_t tags_start = out.size();
  out.push_back(',');
  for (const COscArg& arg : args) out.push_back(static_cast<uint8_t>(arg.type));
  // The comma counts too: two arguments make 3 bytes and get one NUL, three make 4 bytes and get
  // four. Counting from tags_start keeps bytes already in the vector out of the sum.
  out.insert(out.end(), 4 - (out.size() - tags_start) % 4, 0);
  for (const COscArg& arg : args) {
    switch (arg.type) {
      case 'b': {
        // The length field has 32 bits; capping here keeps it equal to the number of bytes
        // written.
        const size_t length = std::min<size_t>(arg.blob.size(), std::numeric_limits<uint32_t>::max());
        PutU32(out, static_cast<uint32_t>(length));
        out.insert(out.end(), arg.blob.begin(), arg.blob.begin() + static_cast<ptrdiff_t>(length));
        // Unlike a string, a blob has no terminator: 4 bytes get no padding, 5 bytes get 3.
        if (length % 4 != 0) out.insert(out.end(), 4 - length % 4, 0);
        break;
      }
      case 'f':
        PutU32(out, std::bit_cast<uint32_t>(arg.float_value));
        break;
      case 'i':
        PutU32(out, static_cast<uint32_t>(arg.int_value));
        break;
      case 's':
        PutOscString(out, arg.text);
        break;
      case 't':
        PutU32(out, static_cast<uint32_t>(arg.time_tag >> 32));
        PutU32(out, static_cast<uint32_t>(arg.time_tag));
        break;
      default:
        break;
    }
  }
}

COscParser::COscParser() {
  m_address.reserve(kInlineText);
  m_type_tags.reserve(kInlineText);
  m_enclosing_ends.reserve(16);
}

// The tag and its index are left alone, since Next sets both before it uses them.
void COscParser::Reset() {
  m_state = State::kAddress;
  m_consumed = 0;
  m_element_end = 0;
  m_in_bundle = false;
  m_need = 0;
  m_fill = 0;
  m_time_tag = 0;
  m_address.clear();
  m_type_tags.clear();
  m_enclosing_ends.clear();
  m_arg = COscArg();
}

// Next asks this when no bytes are left. A false answer lets it finish work that costs no input,
// such as reporting the header and the end of a message without arguments that stops right after
// its tags.
bool COscParser::NeedsBytes() const {
  switch (m_state) {
    case State::kAlignAddress:
      // After an aligned ordinary address a comma must be read, whereas "#bundle" can switch state
      // without a byte.
      return m_consumed % 4 != 0 || m_address != kBundleAddress;
    case State::kAlignTags:
    case State::kAlignArgument:
      return m_consumed % 4 != 0;
    case State::kArguments:
      return m_fill < m_need;
    case State::kBlob:
      return m_need > 0;
    default:
      return true;
  }
}

// The innermost open bundle's end is on top of m_enclosing_ends; the outermost bundle is not on
// the stack and ends with the datagram. Several nested bundles may end at the same byte, hence the
// loop.
bool COscParser::NextElement(uint64_t datagram_end) {
  for (;;) {
    const uint64_t bundle_end = m_enclosing_ends.empty() ? datagram_end : m_enclosing_ends.back();
    if (m_consumed < bundle_end) {
      // The size of the next element, read no further than the bundle's end.
      m_element_end = bundle_end;
      m_fill = 0;
      m_state = State::kElementSize;
      return true;
    }
    if (m_enclosing_ends.empty()) return false;
    // The nested bundle is used up: so is the element that holds it.
    m_enclosing_ends.pop_back();
  }
}

COscParser::Event COscParser::Next(const uint8_t*& cursor, const uint8_t* end) {
  // Bytes consumed plus bytes left gives the same end offset on each call for one datagram, so
  // element ends can be kept as offsets across calls.
  const uint64_t datagram_end = m_consumed + static_cast<uint64_t>(end - cursor);
  for (;;) {
    const uint64_t limit = m_in_bundle ? std::min(datagram_end, m_element_end) : datagram_end;
    const uint64_t available = limit > m_consumed ? limit - m_consumed : 0;
    if (available == 0 && NeedsBytes()) {
      // An element is used up (whatever it still lacked), or the datagram.
      if (m_in_bundle && m_consumed >= m_element_end && NextElement(datagram_end)) continue;
      cursor += datagram_end - m_consumed;
      m_consumed = datagram_end;
      return kMore;
    }
    // Cursor and m_consumed must move together, because padding and limits are computed from
    // m_consumed.
    auto take = [&](uint64_t count) {
      cursor += count;
      m_consumed += count;
    };
    switch (m_state) {
      case State::kAddress:
      case State::kTypeTags:
      case State::kText: {
        const auto* nul = static_cast<const uint8_t*>(std::memchr(cursor, 0, available));
        const uint64_t run = nul ? static_cast<uint64_t>(nul - cursor) : available;
        if (m_state == State::kAddress) m_address.append(reinterpret_cast<const char*>(cursor), run);
        if (m_state == State::kTypeTags) m_type_tags.append(reinterpret_cast<const char*>(cursor), run);
        take(run);
        if (!nul) continue;  // the limit comes next
        // The NUL is counted before aligning: a 4-byte address at offset 0 leaves m_consumed at 5,
        // so 3 more bytes are skipped.
        take(1);
        m_state = m_state == State::kAddress    ? State::kAlignAddress
                  : m_state == State::kTypeTags ? State::kAlignTags
                                                : State::kAlignArgument;
        continue;
      }
      case State::kAlignAddress:
      case State::kAlignTags:
      case State::kAlignArgument: {
        const uint64_t pad = (4 - m_consumed % 4) % 4;
        if (pad > 0) {
          // The padding may be cut by the limit, so no more than the available bytes are taken.
          take(std::min(pad, available));
          continue;  // the bytes left are counted again
        }
        if (m_state == State::kAlignArgument) {
          m_need = 0;
          m_fill = 0;
          m_state = State::kArguments;
          continue;
        }
        if (m_state == State::kAlignTags) {
          // The index is incremented before use, so this wraps to 0 for the first tag.
          m_tag_index = static_cast<size_t>(-1);
          m_fill = 0;
          m_need = 0;
          m_state = State::kArguments;
          return kHeader;
        }
        if (m_address == kBundleAddress) {
          m_fill = 0;
          m_state = State::kBundleTime;
          continue;
        }
        // Reading the byte is valid here: NeedsBytes answers true for this state, so Next does not
        // get this far with nothing available.
        if (*cursor != ',') return kMalformed;
        take(1);
        m_type_tags.clear();
        m_state = State::kTypeTags;
        continue;
      }
      case State::kArguments: {
        // The previous argument is complete, or there was none yet: go on to the next tag.
        if (m_fill >= m_need) {
          ++m_tag_index;
          if (m_tag_index >= m_type_tags.size()) {
            m_state = State::kMessageDone;
            return kMessageDone;
          }
          m_tag = static_cast<uint8_t>(m_type_tags[m_tag_index]);
          // The size of an unknown argument can't be told, so whatever follows it can't be
          // located.
          if (!IsArgumentTag(m_tag)) return kMalformed;
          m_arg = COscArg();
          m_arg.type = m_tag;
          m_fill = 0;
          switch (m_tag) {
            case 'i':
            case 'f':
            case 'b':
              m_need = 4;
              // Going round the loop repeats the check for available bytes, now with the new
              // m_need.
              continue;
            case 't':
              m_need = 8;
              continue;
            case 's': {
              const auto* nul = static_cast<const uint8_t*>(std::memchr(cursor, 0, available));
              // The text is handed out before its bytes are consumed; the kText state skips them
              // on the next call.
              m_arg.text = std::string_view(reinterpret_cast<const char*>(cursor),
                                            nul ? static_cast<size_t>(nul - cursor) : available);
              m_state = State::kText;
              return kArgument;
            }
            default:
              m_need = 0;
              return kArgument;  // T F N I carry no bytes
          }
        }
        const uint64_t count = std::min<uint64_t>(m_need - m_fill, available);
        std::memcpy(m_scratch + m_fill, cursor, count);
        take(count);
        m_fill = static_cast<uint8_t>(m_fill + count);
        if (m_fill < m_need) continue;
        const uint64_t value = BigEndian(m_scratch, m_need);
        switch (m_tag) {
          case 'i':
            // Going through uint32_t keeps the bit pattern, so FF FF FF FF becomes -1.
            m_arg.int_value = static_cast<int32_t>(static_cast<uint32_t>(value));
            break;
          case 'f':
            m_arg.float_value = std::bit_cast<float>(static_cast<uint32_t>(value));
            break;
          case 't':
            m_arg.time_tag = value;
            break;
          case 'b': {
            // From here m_need counts the blob bytes still to skip. The claimed length may exceed
            // what is there, so the span is cut to the bytes present, measured from limit because
            // available predates the 4 length bytes just taken.
            m_need = value;
            const uint64_t present = std::min<uint64_t>(m_need, limit - m_consumed);
            m_arg.blob = std::span<const uint8_t>(cursor, static_cast<size_t>(present));
            m_state = State::kBlob;
            break;
          }
          default:
            break;
        }
        return kArgument;
      }
      case State::kBlob: {
        const uint64_t count = std::min(m_need, available);
        take(count);
        m_need -= count;
        if (m_need > 0) continue;
        m_need = 0;
        m_fill = 0;
        // For a 5-byte blob starting at offset 20, m_consumed is 25 and 3 padding bytes follow.
        // With m_fill and m_need both 0, kArguments then moves to the next tag.
        m_state = m_consumed % 4 == 0 ? State::kArguments : State::kAlignArgument;
        continue;
      }
      case State::kMessageDone:
        // Bytes after the last argument are skipped up to the end of the element, or of the
        // datagram outside a bundle.
        take(available);
        continue;
      case State::kBundleTime:
      case State::kElementSize: {
        const uint8_t size = m_state == State::kBundleTime ? 8 : 4;
        const uint64_t count = std::min<uint64_t>(size - m_fill, available);
        std::memcpy(m_scratch + m_fill, cursor, count);
        take(count);
        m_fill = static_cast<uint8_t>(m_fill + count);
        if (m_fill < size) continue;
        m_fill = 0;
        const uint64_t value = BigEndian(m_scratch, size);
        if (m_state == State::kBundleTime) {
          if (!m_in_bundle) {
            m_time_tag = value;
            m_in_bundle = true;
            m_element_end = datagram_end;
          } else {
            // Inside a bundle, m_element_end is the end of this nested one; it is saved because
            // the sizes of its elements will overwrite it.
            m_enclosing_ends.push_back(m_element_end);
          }
          m_state = State::kElementSize;
          return kBundle;
        }
        // m_element_end is the end of the bundle the element lies in.
        m_element_end = std::min(m_element_end, m_consumed + value);
        // The address is built by appending, so the previous message's must go first; the type
        // tags are cleared once the comma is read.
        m_address.clear();
        m_state = State::kAddress;
        continue;
      }
    }
  }
}

int32_t OscArgToInt(const COscArg& arg) {
  switch (arg.type) {
    case 'i':
      return arg.int_value;
    case 'f':
      return ClampToInt32(std::round(static_cast<double>(arg.float_value)));
    case 'T':
      return 1;
    case 's': {
      const long value = ScanLong(arg.text).value;
      // Where long has 64 bits, the clamp keeps the cast from wrapping large numbers.
      return static_cast<int32_t>(std::clamp<long>(value, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
    }
    case 't':
      return static_cast<int32_t>(static_cast<uint32_t>(arg.time_tag >> 32));
    default:
      return 0;
  }
}

double OscArgToFloat(const COscArg& arg) {
  switch (arg.type) {
    case 'f':
      return arg.float_value;
    case 'i':
      return arg.int_value;
    case 'T':
      return 1.0;
    case 's':
      return ScanDouble(arg.text).value;
    case 't':
      // The tag is a fixed-point number with 32 fraction bits, so 0x0000000180000000 gives 1.5.
      return static_cast<double>(arg.time_tag) / kTimeTagUnit;
    default:
      return 0.0;
  }
}

std::string OscArgToText(const COscArg& arg) {
  switch (arg.type) {
    case 'F':
      return "0";
    case 'T':
      return "1";
    case 'f':
      return std::string(FormatNum(arg.float_value, 1).View());
    case 'i':
      return std::string(FormatLong(arg.int_value).View());
    case 's':
      return std::string(arg.text);
    case 't':
      return std::string(FormatNum(static_cast<double>(arg.time_tag) / kTimeTagUnit, 1).View());
    default:
      return {};
  }
}
