// Decoding of captured frames for the RDM view: classifying a log entry
// (DMX levels, an RDM message, an unknown start code), reading an RDM
// message (ANSI E1.20: start code 0xCC, sub-start code 0x01) into display
// texts, its three checks, the name tables, and the CSV line of an entry.
// Layout, offsets from the start code, multi-byte values big-endian: 2
// message length, 3 destination UID (manufacturer 2, device 4), 9 source
// UID, 15 transaction number, 16 port ID or response type, 17 message
// count, 18 sub-device, 20 command class, 21 parameter ID, 23 parameter data
// length, 24 parameter data, then the 16-bit additive checksum at the
// message length and any extra bytes. Checks: message length + 2 equals the
// captured bytes; PDL + 24 equals the message length; the checksum (read
// only when captured) equals the sum of the first message-length bytes.
// Captured bytes are untrusted: every field is read only as far as they
// reach, and parameter data is cut at their end.
// Passive: nothing is answered, generated or validated beyond these checks.
// Any thread: pure functions over caller-owned bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr uint8_t kRdmStartCode = 0xCC;
inline constexpr uint8_t kRdmSubStartCode = 0x01;
inline constexpr size_t kRdmMinFullBytes = 26;  // header, PDL 0 and the checksum
inline constexpr size_t kRdmDataOffset = 24;

// The sum of the bytes modulo 65536.
uint16_t RdmByteSum(std::span<const uint8_t> bytes) noexcept;
// "4A50:000012AB" from six bytes (manufacturer, then device).
std::string RdmUidText(std::span<const uint8_t, 6> uid);
// Each byte as two lower-case hex digits and one blank.
std::string RdmHexBytes(std::span<const uint8_t> bytes);
// "0x" and lower-case digits padded to `digits`.
std::string RdmHex(uint32_t value, int digits);
// RdmHex, one blank, then the name (which may be empty).
std::string RdmHexWithName(uint32_t value, int digits, std::string_view name);
std::string_view RdmCommandClassName(uint8_t command_class) noexcept;
std::string_view RdmResponseTypeName(uint8_t response_type) noexcept;
std::string_view RdmParamIdName(uint16_t pid) noexcept;
bool RdmIsResponseClass(uint8_t command_class) noexcept;

// The parameter IDs with names, in ascending order.
struct RdmPidName {
  uint16_t pid;
  std::string_view name;
};
std::span<const RdmPidName> RdmParamIdTable() noexcept;

enum class RdmEntryKind { kDmxLevels, kRdm, kUnknownStartCode };
// `frame` empty stands for a DMX-levels entry.
RdmEntryKind RdmClassify(std::span<const uint8_t> frame) noexcept;

// The display texts of an RDM message. With fewer than kRdmMinFullBytes
// bytes only byte_count is set.
struct RdmFields {
  bool full = false;
  std::string byte_count;
  std::string message_length;
  std::string destination;
  std::string source;
  std::string transaction;
  std::string port_or_response;
  std::string message_count;
  std::string sub_device;
  std::string command_class;
  std::string parameter_id;
  std::string data_length;
  std::string data;
  std::string checksum;  // empty when the frame is too short to hold it
  std::string extra;     // empty when nothing follows the checksum
  bool length_ok = true;
  bool data_length_ok = true;
  bool checksum_ok = true;
};
void RdmDecode(std::span<const uint8_t> frame, RdmFields* fields);

// The text forms of the start-code field.
inline constexpr std::string_view kRdmStartCodeText = "0xCC (RDM SUB=1)";
inline constexpr std::string_view kRdmDmxStartCodeText = "0x00 (dimmer)";

// The CSV export: the first line, and the line of one entry (both end with
// a line feed). `frame` empty with `dmx_frames` set stands for a DMX-levels
// entry; `seconds_text` is the entry's time since the first entry.
inline constexpr std::string_view kRdmCsvHeader =
    "Time,SC,Slots,Msg Len,Dst UID,Src UID,TN,Port/Resp,Msg Cnt,Sub Dev,CC,PID,PDL,PD,Check,Extra\n";
// Seconds with three decimals.
std::string RdmSecondsText(uint32_t elapsed_ms);
void RdmCsvLine(std::string_view seconds_text, std::span<const uint8_t> frame, uint32_t dmx_frames,
                std::string* line);
