/*
 * Pins down how an RDM frame is classified, decoded into text fields and turned into a CSV line.
 * Two complete frames, a GET DEVICE_INFO request and its answer, serve as the basis: tests read
 * them whole or alter a copy, so that one field or length is wrong at a time. Expected values are
 * literal strings, including letter case and trailing spaces, because the decoder's output is
 * display text. Number formatting, the byte sum and the name tables are also checked on their own,
 * down to which values must have no name.
 */
#include "remote/rdm/rdm_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rdm_decode_test {

namespace {

using Bytes = std::vector<uint8_t>;

// GET DEVICE_INFO from a controller to one fixture, laid out as E1.20 does.
const Bytes kGetDeviceInfo = {
    0xCC, 0x01,                          // start code, sub-start code
    0x18,                                // message length 24
    0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB,  // destination UID 4A50:000012AB
    0x7A, 0x70, 0x00, 0x00, 0x00, 0x01,  // source UID 7A70:00000001
    0x01,                                // transaction number
    0x01,                                // port ID
    0x00,                                // message count
    0x00, 0x00,                          // sub-device
    0x20,                                // GET
    0x00, 0x60,                          // DEVICE_INFO
    0x00,                                // PDL
    0x03, 0xA9,                          // checksum (the byte sum, worked out by hand)
};

// Its answer: GET_RESPONSE, ACK, 19 bytes of device information.
const Bytes kDeviceInfoResponse = {
    0xCC, 0x01, 0x2B,                    // message length 43
    0x7A, 0x70, 0x00, 0x00, 0x00, 0x01,  // destination: the controller
    0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB,  // source: the fixture
    0x01, 0x00, 0x00, 0x00, 0x00,        // TN, response type ACK, message count, sub-device
    0x21, 0x00, 0x60, 0x13,              // GET_RESPONSE DEVICE_INFO, PDL 19
    0x01, 0x00, 0x00, 0x01, 0x12, 0x34, 0x01, 0x00, 0x00, 0x00,  // version, model, category, software
    0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,        // footprint .. sensors
    0x04, 0x1C,                                                  // checksum
};

// Each call fills a new RdmFields, so a field expected to be empty cannot hold text left from an
// earlier frame.
RdmFields Decode(const Bytes& frame) {
  RdmFields fields;
  RdmDecode(frame, &fields);
  return fields;
}

// The message length counts from the start code through the data but not the two checksum bytes,
// so 24 goes with a frame of 26. Both counts are shown in decimal, while the PDL and the other
// protocol numbers are in hex.
TEST(RdmDecode, GetDeviceInfoReadsEveryField) {
  ASSERT_EQ(RdmClassify(kGetDeviceInfo), RdmEntryKind::kRdm);
  const RdmFields f = Decode(kGetDeviceInfo);
  EXPECT_TRUE(f.full);
  EXPECT_EQ(f.byte_count, "26");
  EXPECT_EQ(f.message_length, "24");
  EXPECT_EQ(f.destination, "4A50:000012AB");
  EXPECT_EQ(f.source, "7A70:00000001");
  EXPECT_EQ(f.transaction, "0x01");
  EXPECT_EQ(f.port_or_response, "0x01 ");  // a request's port ID has no name
  EXPECT_EQ(f.message_count, "0x00");
  EXPECT_EQ(f.sub_device, "0x0000");
  EXPECT_EQ(f.command_class, "0x20 GET");
  EXPECT_EQ(f.parameter_id, "0x0060 DEVICE_INFO");
  EXPECT_EQ(f.data_length, "0x00");
  EXPECT_EQ(f.data, "");
  EXPECT_EQ(f.checksum, "0x03a9");
  EXPECT_EQ(f.extra, "");
  EXPECT_TRUE(f.length_ok && f.data_length_ok && f.checksum_ok);
}

// The byte after the transaction number is a port ID in a request and a response type in an
// answer. Command class 0x21 selects the second reading, so here 0x00 gets the name ACK.
TEST(RdmDecode, ResponseShowsItsTypeAndData) {
  const RdmFields f = Decode(kDeviceInfoResponse);
  EXPECT_EQ(f.port_or_response, "0x00 ACK");
  EXPECT_EQ(f.command_class, "0x21 GET_RESPONSE");
  EXPECT_EQ(f.data_length, "0x13");
  EXPECT_EQ(f.data, "01 00 00 01 12 34 01 00 00 00 00 01 01 01 00 01 00 00 00 ");
  EXPECT_TRUE(f.length_ok && f.data_length_ok && f.checksum_ok);
}

TEST(RdmDecode, FailedChecksAreFlaggedAndReadsStayInsideTheFrame) {
  Bytes wrong_sum = kGetDeviceInfo;
  wrong_sum.back() ^= 1;
  RdmFields f = Decode(wrong_sum);
  EXPECT_FALSE(f.checksum_ok);
  EXPECT_TRUE(f.length_ok);

  // Two bytes after the checksum: the length check fails, the extra shows.
  Bytes longer = kGetDeviceInfo;
  // The frame now has 28 bytes where the message length implies 24 + 2 = 26. The checksum is still
  // found at offsets 24 and 25, through the message length and not from the end of the frame, so
  // it still matches.
  longer.insert(longer.end(), {0xDE, 0xAD});
  f = Decode(longer);
  EXPECT_FALSE(f.length_ok);
  EXPECT_TRUE(f.checksum_ok);
  EXPECT_EQ(f.extra, "de ad ");

  // A message length past the frame: no checksum to read; a PDL past the
  // frame shows only the captured data.
  Bytes runs_on = kDeviceInfoResponse;
  // Keeps the 24 header bytes and the first 6 of 19 data bytes. The PDL check still passes because
  // it concerns the two stated lengths, 24 + 19 = 43, and not how much was captured.
  runs_on.resize(30);
  f = Decode(runs_on);
  EXPECT_FALSE(f.length_ok);
  EXPECT_TRUE(f.data_length_ok);
  EXPECT_EQ(f.checksum, "");
  EXPECT_EQ(f.data, "01 00 00 01 12 34 ");

  Bytes pdl_lies = kGetDeviceInfo;
  // Offset 23 is the PDL. Data starts at offset 24, so a claim of 255 bytes takes in the two
  // checksum bytes, the last ones in the frame.
  pdl_lies[23] = 0xFF;
  f = Decode(pdl_lies);
  EXPECT_FALSE(f.data_length_ok);
  EXPECT_EQ(f.data, "03 a9 ");
}

TEST(RdmDecode, ShortFramesAndOtherStartCodes) {
  Bytes short_frame = kGetDeviceInfo;
  // One byte less than the smallest whole message, 24 bytes plus checksum: only the byte count is
  // filled in, and full stays false.
  short_frame.resize(25);
  RdmFields f = Decode(short_frame);
  EXPECT_FALSE(f.full);
  EXPECT_EQ(f.byte_count, "25");
  EXPECT_EQ(f.message_length, "");

  // RDM needs both 0xCC and the sub-start code 0x01. A lone 0xCC must therefore be classified
  // without reading a second byte. An empty frame counts as DMX levels, which is how the packet
  // log stores a run of DMX frames.
  Bytes sub2 = kGetDeviceInfo;
  sub2[1] = 0x02;
  EXPECT_EQ(RdmClassify(sub2), RdmEntryKind::kUnknownStartCode);
  EXPECT_EQ(RdmClassify(Bytes{0xCC}), RdmEntryKind::kUnknownStartCode);
  EXPECT_EQ(RdmClassify(Bytes{0xFE, 0xFE, 0xAA}), RdmEntryKind::kUnknownStartCode);
  EXPECT_EQ(RdmClassify(Bytes{}), RdmEntryKind::kDmxLevels);

  Bytes manufacturer_pid = kGetDeviceInfo;
  // Offsets 21 and 22 hold the PID, high byte first. For a PID without a name the space after the
  // number stays.
  manufacturer_pid[21] = 0x80;
  manufacturer_pid[22] = 0x00;
  EXPECT_EQ(Decode(manufacturer_pid).parameter_id, "0x8000 ");
}

TEST(RdmText, FormsOfNumbersAndUids) {
  EXPECT_EQ(RdmHex(10, 2), "0x0a");
  EXPECT_EQ(RdmHex(240, 4), "0x00f0");
  const uint8_t uid[6] = {0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB};
  EXPECT_EQ(RdmUidText(uid), "4A50:000012AB");
  EXPECT_EQ(RdmHexBytes(Bytes{}), "");
  EXPECT_EQ(RdmByteSum(Bytes{}), 0);
  // The sum wraps at 16 bits, the width of the checksum field: 300 * 255 = 76500, which leaves
  // 10964.
  EXPECT_EQ(RdmByteSum(Bytes(300, 0xFF)), (300 * 0xFF) % 65536);
  EXPECT_EQ(RdmResponseTypeName(3), "ACK_OVERFLOW");
  EXPECT_EQ(RdmResponseTypeName(4), "");
}

// E1.20-2010 tables 6-2 (command classes) and A-3 (parameter IDs), typed
// from the standard; every PID the decoder names, and nothing else.
TEST(RdmNames, AgreeWithTheStandardsTables) {
  struct Named {
    uint16_t value;
    const char* name;
  };
  const Named kClasses[] = {{0x10, "DISCOVERY"}, {0x11, "DISCOVERY_RESPONSE"}, {0x20, "GET"},
                            {0x21, "GET_RESPONSE"}, {0x30, "SET"}, {0x31, "SET_RESPONSE"}};
  // Responses are the odd command classes: each is its request's value plus one, such as 0x20 and
  // 0x21.
  for (const Named& c : kClasses) {
    EXPECT_EQ(RdmCommandClassName(static_cast<uint8_t>(c.value)), c.name);
    EXPECT_EQ(RdmIsResponseClass(static_cast<uint8_t>(c.value)), (c.value & 1) == 1);
  }
  EXPECT_EQ(RdmCommandClassName(0x40), "");
  const Named kPids[] = {
      {1, "DISC_UNIQUE_BRANCH"}, {2, "DISC_MUTE"}, {3, "DISC_UN_MUTE"},
      {16, "PROXIED_DEVICES"}, {17, "PROXIED_DEVICE_COUNT"}, {21, "COMMS_STATUS"},
      {32, "QUEUED_MESSAGE"}, {48, "STATUS_MESSAGES"}, {49, "STATUS_ID_DESCRIPTION"},
      {50, "CLEAR_STATUS_ID"}, {51, "SUB_DEVICE_STATUS_REPORT_THRESHOLD"},
      {80, "SUPPORTED_PARAMETERS"}, {81, "PARAMETER_DESCRIPTION"}, {96, "DEVICE_INFO"},
      {112, "PRODUCT_DETAIL_ID_LIST"}, {128, "DEVICE_MODEL_DESCRIPTION"},
      {129, "MANUFACTURER_LABEL"}, {130, "DEVICE_LABEL"}, {144, "FACTORY_DEFAULTS"},
      {160, "LANGUAGE_CAPABILITIES"}, {176, "LANGUAGE"}, {192, "SOFTWARE_VERSION_LABEL"},
      {193, "BOOT_SOFTWARE_VERSION_ID"}, {194, "BOOT_SOFTWARE_VERSION_LABEL"},
      {224, "DMX_PERSONALITY"}, {225, "DMX_PERSONALITY_DESCRIPTION"},
      {240, "DMX_START_ADDRESS"}, {288, "SLOT_INFO"}, {289, "SLOT_DESCRIPTION"},
      {290, "DEFAULT_SLOT_VALUE"}, {512, "SENSOR_DEFINITION"}, {513, "SENSOR_VALUE"},
      {514, "RECORD_SENSORS"}, {1024, "DEVICE_HOURS"}, {1025, "LAMP_HOURS"},
      {1026, "LAMP_STRIKES"}, {1027, "LAMP_STATE"}, {1028, "LAMP_ON_MODE"},
      {1029, "DEVICE_POWER_CYCLES"}, {1280, "DISPLAY_INVERT"}, {1281, "DISPLAY_LEVEL"},
      {1536, "PAN_INVERT"}, {1537, "TILT_INVERT"}, {1538, "PAN_TILT_SWAP"},
      {1539, "REAL_TIME_CLOCK"}, {4096, "IDENTIFY_DEVICE"}, {4097, "RESET_DEVICE"},
      {4112, "POWER_STATE"}, {4128, "PERFORM_SELFTEST"}, {4129, "SELF_TEST_DESCRIPTION"},
      {4144, "CAPTURE_PRESET"}, {4145, "PRESET_PLAYBACK"},
  };
  ASSERT_EQ(std::size(kPids), 52u);
  EXPECT_EQ(RdmParamIdTable().size(), std::size(kPids));
  for (const Named& p : kPids) EXPECT_EQ(RdmParamIdName(p.value), p.name) << p.value;
  // Looks up every 16-bit value, so an extra name outside the list above would raise the count.
  // The counter is 32 bits wide because a uint16_t could never exceed 0xFFFF and the loop would
  // not end.
  size_t named = 0;
  for (uint32_t pid = 0; pid <= 0xFFFF; ++pid) named += !RdmParamIdName(static_cast<uint16_t>(pid)).empty();
  EXPECT_EQ(named, 52u);
}

TEST(RdmCsv, LinesOfEachKind) {
  std::string line;
  RdmCsvLine("0.000", kGetDeviceInfo, 0, &line);
  // The empty data and extra fields keep their places between commas, and the line ends with a
  // comma after its 16 columns. A CSV reader therefore sees a 17th, empty field.
  EXPECT_EQ(line,
            "0.000,0xCC (1),26,24,4A50:000012AB,7A70:00000001,0x01,0x01 ,0x00,0x0000,0x20 GET,"
            "0x0060 DEVICE_INFO,0x00,,0x03a9,,\n");
  Bytes short_frame = kGetDeviceInfo;
  short_frame.resize(25);
  // The same string is reused for each call, so the exact matches also show that a line replaces
  // the previous text and is not appended to it. A frame too short to decode ends after its byte
  // count.
  RdmCsvLine("1.250", short_frame, 0, &line);
  EXPECT_EQ(line, "1.250,0xCC (1),25,\n");
  RdmCsvLine("2.000", Bytes{0x17, 1, 2}, 0, &line);
  EXPECT_EQ(line, "2.000,0x17,3,\n");
  // With no bytes to measure, the count comes from the third argument and is written as given. A
  // log entry's size is one less than its number of frames, so that one has to be added before the
  // call.
  RdmCsvLine("3.000", Bytes{}, 1000, &line);
  EXPECT_EQ(line, "3.000,0x00,1000,\n");
  // The argument is in milliseconds, and three decimals are kept even for zero.
  EXPECT_EQ(RdmSecondsText(1234), "1.234");
  EXPECT_EQ(RdmSecondsText(0), "0.000");
}

}  // namespace

}  // namespace rdm_decode_test
