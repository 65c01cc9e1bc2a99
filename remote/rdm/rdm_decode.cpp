/*
 * Turns the bytes of one captured frame into texts for the list and the CSV export. RdmClassify
 * picks the kind of entry, and only an RDM entry goes on to RdmDecode, which reads fixed offsets
 * after one size test and leaves the outcome of its checks as flags beside the texts. The name
 * lookups return an empty view for an unknown value, so its number then shows alone.
 */
#include "remote/rdm/rdm_decode.h"

#include <algorithm>
#include <array>

#include "foundation/text/numbers.h"

namespace {

// Must stay in ascending order of pid: RdmParamIdName searches it by halving, and a misplaced
// entry could hide itself or others.
constexpr RdmPidName kPidNames[] = {
    {0x0001, "DISC_UNIQUE_BRANCH"},
    {0x0002, "DISC_MUTE"},
    {0x0003, "DISC_UN_MUTE"},
    {0x0010, "PROXIED_DEVICES"},
    {0x0011, "PROXIED_DEVICE_COUNT"},
    {0x0015, "COMMS_STATUS"},
    {0x0020, "QUEUED_MESSAGE"},
    {0x0030, "STATUS_MESSAGES"},
    {0x0031, "STATUS_ID_DESCRIPTION"},
    {0x0032, "CLEAR_STATUS_ID"},
    {0x0033, "SUB_DEVICE_STATUS_REPORT_THRESHOLD"},
    {0x0050, "SUPPORTED_PARAMETERS"},
    {0x0051, "PARAMETER_DESCRIPTION"},
    {0x0060, "DEVICE_INFO"},
    {0x0070, "PRODUCT_DETAIL_ID_LIST"},
    {0x0080, "DEVICE_MODEL_DESCRIPTION"},
    {0x0081, "MANUFACTURER_LABEL"},
    {0x0082, "DEVICE_LABEL"},
    {0x0090, "FACTORY_DEFAULTS"},
    {0x00A0, "LANGUAGE_CAPABILITIES"},
    {0x00B0, "LANGUAGE"},
    {0x00C0, "SOFTWARE_VERSION_LABEL"},
    {0x00C1, "BOOT_SOFTWARE_VERSION_ID"},
    {0x00C2, "BOOT_SOFTWARE_VERSION_LABEL"},
    {0x00E0, "DMX_PERSONALITY"},
    {0x00E1, "DMX_PERSONALITY_DESCRIPTION"},
    {0x00F0, "DMX_START_ADDRESS"},
    {0x0120, "SLOT_INFO"},
    {0x0121, "SLOT_DESCRIPTION"},
    {0x0122, "DEFAULT_SLOT_VALUE"},
    {0x0200, "SENSOR_DEFINITION"},
    {0x0201, "SENSOR_VALUE"},
    {0x0202, "RECORD_SENSORS"},
    {0x0400, "DEVICE_HOURS"},
    {0x0401, "LAMP_HOURS"},
    {0x0402, "LAMP_STRIKES"},
    {0x0403, "LAMP_STATE"},
    {0x0404, "LAMP_ON_MODE"},
    {0x0405, "DEVICE_POWER_CYCLES"},
    {0x0500, "DISPLAY_INVERT"},
    {0x0501, "DISPLAY_LEVEL"},
    {0x0600, "PAN_INVERT"},
    {0x0601, "TILT_INVERT"},
    {0x0602, "PAN_TILT_SWAP"},
    {0x0603, "REAL_TIME_CLOCK"},
    {0x1000, "IDENTIFY_DEVICE"},
    {0x1001, "RESET_DEVICE"},
    {0x1010, "POWER_STATE"},
    {0x1020, "PERFORM_SELFTEST"},
    {0x1021, "SELF_TEST_DESCRIPTION"},
    {0x1030, "CAPTURE_PRESET"},
    {0x1031, "PRESET_PLAYBACK"},
};

// Shifts each byte in from the right, so 0x12, 0xAB gives 0x12 and then 0x12AB. More than four
// bytes would push the first ones out of the result.
uint32_t BigEndian(std::span<const uint8_t> bytes) noexcept {
  uint32_t value = 0;
  for (uint8_t b : bytes) value = value << 8 | b;
  return value;
}

void AppendHexDigits(std::string* out, uint32_t value, int digits, bool upper) {
  out->append(FormatHex(value, false, upper, digits).View());
}

}  // namespace

uint16_t RdmByteSum(std::span<const uint8_t> bytes) noexcept {
  // Summed in 32 bits and cut to 16 at the end: 300 bytes of 0xFF add up to 76500, which returns
  // 10964.
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint16_t>(sum);
}

std::string RdmUidText(std::span<const uint8_t, 6> uid) {
  std::string text;
  // Both halves have fixed digit counts, so every UID text is 13 characters long, the width the
  // list reserves for it.
  AppendHexDigits(&text, BigEndian(uid.first(2)), 4, true);
  text += ':';
  AppendHexDigits(&text, BigEndian(uid.subspan(2, 4)), 8, true);
  return text;
}

std::string RdmHexBytes(std::span<const uint8_t> bytes) {
  std::string text;
  // Three characters a byte; the blank after the last byte stays, so 0x0A, 0xFF gives "0a ff ".
  text.reserve(bytes.size() * 3);
  for (uint8_t b : bytes) {
    AppendHexDigits(&text, b, 2, false);
    text += ' ';
  }
  return text;
}

std::string RdmHex(uint32_t value, int digits) {
  return std::string(FormatHex(value, true, false, digits).View());
}

std::string RdmHexWithName(uint32_t value, int digits, std::string_view name) {
  std::string text = RdmHex(value, digits);
  text += ' ';
  text += name;
  return text;
}

std::string_view RdmCommandClassName(uint8_t command_class) noexcept {
  switch (command_class) {
    case 0x10: return "DISCOVERY";
    case 0x11: return "DISCOVERY_RESPONSE";
    case 0x20: return "GET";
    case 0x21: return "GET_RESPONSE";
    case 0x30: return "SET";
    case 0x31: return "SET_RESPONSE";
    default: return {};
  }
}

std::string_view RdmResponseTypeName(uint8_t response_type) noexcept {
  static constexpr std::array<std::string_view, 4> kNames = {"ACK", "ACK_TIMER", "NACK_REASON",
                                                             "ACK_OVERFLOW"};
  return response_type < kNames.size() ? kNames[response_type] : std::string_view();
}

std::string_view RdmParamIdName(uint16_t pid) noexcept {
  const auto* found = std::lower_bound(std::begin(kPidNames), std::end(kPidNames), pid,
                                       [](const RdmPidName& entry, uint16_t key) { return entry.pid < key; });
  // lower_bound stops at the first entry not below pid, so equality must still be tested: 0x0012
  // stops at 0x0015 and yields an empty name. Above 0x1031 it returns the end, which must not be
  // read.
  return found != std::end(kPidNames) && found->pid == pid ? found->name : std::string_view();
}

bool RdmIsResponseClass(uint8_t command_class) noexcept {
  return command_class == 0x11 || command_class == 0x21 || command_class == 0x31;
}

std::span<const RdmPidName> RdmParamIdTable() noexcept { return kPidNames; }

RdmEntryKind RdmClassify(std::span<const uint8_t> frame) noexcept {
  if (frame.empty()) return RdmEntryKind::kDmxLevels;
  // The size is tested first because a lone 0xCC has no second byte to read. Such a frame, or 0xCC
  // with another sub-start code, counts as an unknown start code.
  if (frame.size() >= 2 && frame[0] == kRdmStartCode && frame[1] == kRdmSubStartCode) {
    return RdmEntryKind::kRdm;
  }
  return RdmEntryKind::kUnknownStartCode;
}

void RdmDecode(std::span<const uint8_t> frame, RdmFields* fields) {
  *fields = RdmFields();
  fields->byte_count = FormatULong(frame.size()).View();
  // The one guard for the fixed offsets below, the highest being 23. A shorter frame leaves with
  // the three check flags still true, so no check shows as failed.
  if (frame.size() < kRdmMinFullBytes) return;
  fields->full = true;
  const size_t size = frame.size();
  const size_t length = frame[2];
  const size_t pdl = frame[23];
  const uint8_t command_class = frame[20];
  fields->message_length = FormatULong(length).View();
  fields->length_ok = length + 2 == size;
  fields->destination = RdmUidText(frame.subspan<3, 6>());
  fields->source = RdmUidText(frame.subspan<9, 6>());
  fields->transaction = RdmHex(frame[15], 2);
  // The same byte is a response type in a response and gets its name; in a request it is a port ID
  // and only the number shows.
  fields->port_or_response = RdmHexWithName(
      frame[16], 2, RdmIsResponseClass(command_class) ? RdmResponseTypeName(frame[16]) : std::string_view());
  fields->message_count = RdmHex(frame[17], 2);
  fields->sub_device = RdmHex(BigEndian(frame.subspan(18, 2)), 4);
  fields->command_class = RdmHexWithName(command_class, 2, RdmCommandClassName(command_class));
  const uint16_t pid = static_cast<uint16_t>(BigEndian(frame.subspan(21, 2)));
  fields->parameter_id = RdmHexWithName(pid, 4, RdmParamIdName(pid));
  fields->data_length = RdmHex(static_cast<uint32_t>(pdl), 2);
  // Compares two lengths the message itself states, not the captured size: PDL 2 needs a message
  // length of 26.
  fields->data_length_ok = pdl + kRdmDataOffset == length;
  // Parameter data reaches no further than the captured bytes.
  fields->data = RdmHexBytes(frame.subspan(kRdmDataOffset, std::min(pdl, size - kRdmDataOffset)));
  // The length comes from the frame, so it is tested before it serves as an offset. Length 26 in
  // 30 captured bytes puts the checksum at 26 and two extra bytes at 28. When it reaches too far,
  // both texts stay empty and checksum_ok stays true; length_ok reports the mismatch.
  if (length + 2 <= size) {
    const uint16_t stored = static_cast<uint16_t>(BigEndian(frame.subspan(length, 2)));
    fields->checksum = RdmHex(stored, 4);
    fields->checksum_ok = stored == RdmByteSum(frame.first(length));
    fields->extra = RdmHexBytes(frame.subspan(length + 2));
  }
}

std::string RdmSecondsText(uint32_t elapsed_ms) {
  return std::string(FormatFixed(elapsed_ms * 0.001, 3).View());
}

void RdmCsvLine(std::string_view seconds_text, std::span<const uint8_t> frame, uint32_t dmx_frames,
                std::string* line) {
  line->clear();
  // Every field brings its own comma, the last one included.
  auto field = [line](std::string_view text) {
    line->append(text);
    *line += ',';
  };
  field(seconds_text);
  switch (RdmClassify(frame)) {
    case RdmEntryKind::kDmxLevels:
      field("0x00");
      field(FormatULong(dmx_frames).View());
      break;
    case RdmEntryKind::kUnknownStartCode:
      field(RdmHex(frame[0], 2));
      field(FormatULong(frame.size()).View());
      break;
    case RdmEntryKind::kRdm: {
      RdmFields fields;
      RdmDecode(frame, &fields);
      field("0xCC (1)");
      field(fields.byte_count);
      if (fields.full) {
        // Thirteen texts that follow Time, SC and Slots in the order of kRdmCsvHeader; a change to
        // one order must be made in the other. A message too short to decode ends after its byte
        // count.
        for (const std::string* text :
             {&fields.message_length, &fields.destination, &fields.source, &fields.transaction,
              &fields.port_or_response, &fields.message_count, &fields.sub_device,
              &fields.command_class, &fields.parameter_id, &fields.data_length, &fields.data,
              &fields.checksum, &fields.extra}) {
          field(*text);
        }
      }
      break;
    }
  }
  *line += '\n';
}
