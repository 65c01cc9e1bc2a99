// test-labels: interop
// Our RDM decoding against two independent readers from Debian: olad's PID
// definitions (/usr/share/ola/pids/pids.proto) name every parameter ID of our
// table with the same number, and tshark's RDM dissector, given our test
// messages wrapped as ArtRdm in a capture file made by text2pcap, reads the
// same message length, UIDs, transaction, port or response type, command
// class, parameter ID, data length and checksum verdict as we do.
// Nothing is sent: the capture is a file.
#include "remote/rdm/rdm_decode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rdm_decode_interop_test {

namespace {

using Bytes = std::vector<uint8_t>;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0; }

// An RDM message from the start code to the checksum (the sum written here,
// byte by byte, independently of the decoder's).
Bytes Message(uint8_t command_class, uint16_t pid, const Bytes& data, uint8_t port_or_response,
              const Bytes& destination, const Bytes& source, uint8_t transaction) {
  Bytes m = {0xCC, 0x01, static_cast<uint8_t>(24 + data.size())};
  m.insert(m.end(), destination.begin(), destination.end());
  m.insert(m.end(), source.begin(), source.end());
  m.push_back(transaction);
  m.push_back(port_or_response);
  m.push_back(0x00);        // message count
  m.push_back(0x00);        // sub-device, high
  m.push_back(0x00);        // sub-device, low
  m.push_back(command_class);
  m.push_back(static_cast<uint8_t>(pid >> 8));
  m.push_back(static_cast<uint8_t>(pid));
  m.push_back(static_cast<uint8_t>(data.size()));
  m.insert(m.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (uint8_t byte : m) sum += byte;
  m.push_back(static_cast<uint8_t>(sum >> 8));
  m.push_back(static_cast<uint8_t>(sum));
  return m;
}

const Bytes kFixture = {0x4A, 0x50, 0x00, 0x00, 0x12, 0xAB};
const Bytes kController = {0x7A, 0x70, 0x00, 0x00, 0x00, 0x01};

TEST(RdmAgainstOla, OladsPidDefinitionsGiveEveryPidOfOurTableTheSameName) {
  const char* const kPids = "/usr/share/ola/pids/pids.proto";
  std::ifstream in(kPids);
  if (!in) GTEST_SKIP() << kPids << " is not installed (Debian package ola)";
  // Top-level entries only: "pid {", then its "name:" and "value:".
  std::map<uint32_t, std::string> ola;
  std::string line, name;
  bool in_pid = false;
  while (std::getline(in, line)) {
    if (line == "pid {") {
      in_pid = true;
      name.clear();
    } else if (in_pid && line.rfind("  name: \"", 0) == 0) {
      name = line.substr(9, line.size() - 10);
    } else if (in_pid && line.rfind("  value: ", 0) == 0) {
      ola[static_cast<uint32_t>(std::stoul(line.substr(9)))] = name;
      in_pid = false;
    }
  }
  ASSERT_GT(ola.size(), 52u) << "the file's format changed";
  for (const RdmPidName& ours : RdmParamIdTable()) {
    const auto found = ola.find(ours.pid);
    ASSERT_NE(found, ola.end()) << ours.name;
    EXPECT_EQ(found->second, ours.name) << ours.pid;
  }
  // And no name of ours sits on another number there.
  for (const auto& [value, ola_name] : ola) {
    for (const RdmPidName& ours : RdmParamIdTable()) {
      if (ours.name == ola_name) {
        EXPECT_EQ(value, ours.pid) << ola_name;
      }
    }
  }
}

TEST(RdmAgainstTshark, TsharksDissectorReadsOurTestMessagesAsWeDo) {
  if (!Have("tshark") || !Have("text2pcap")) GTEST_SKIP() << "tshark and text2pcap are not installed";
  struct Case {
    const char* what;
    Bytes message;
  };
  std::vector<Case> cases = {
      {"GET DEVICE_INFO", Message(0x20, 0x0060, {}, 0x01, kFixture, kController, 1)},
      {"its ACK", Message(0x21, 0x0060, {0x01, 0x00, 0x00, 0x01, 0x12, 0x34, 0x01, 0x00, 0x00, 0x00,
                                         0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00},
                          0x00, kController, kFixture, 1)},
      {"SET DMX_START_ADDRESS 17", Message(0x30, 0x00F0, {0x00, 0x11}, 0x01, kFixture, kController, 2)},
      {"a NACK", Message(0x31, 0x00F0, {0x00, 0x06}, 0x02, kController, kFixture, 2)},
      {"GET of a manufacturer's PID", Message(0x20, 0x8000, {}, 0x01, kFixture, kController, 3)},
      {"a wrong checksum", Message(0x20, 0x0082, {}, 0x01, kFixture, kController, 4)},
  };
  cases.back().message.back() ^= 0x01;

  const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                     ("quorvane-rdm-tshark-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  {
    std::ofstream dump(work / "artrdm.txt");
    for (const Case& c : cases) {
      // ArtRdm: "Art-Net", OpRdm 0x8300 little-endian, protocol 14, RDM
      // version 1, filler, 7 spare bytes, net, command (0: process),
      // address, then the message without its start code.
      Bytes packet = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x83, 0x00, 0x0E, 0x01, 0x00};
      packet.resize(packet.size() + 7, 0x00);
      packet.insert(packet.end(), {0x00, 0x00, 0x00});
      packet.insert(packet.end(), c.message.begin() + 1, c.message.end());
      dump << "0000";
      char hex[4];
      for (uint8_t byte : packet) {
        std::snprintf(hex, sizeof hex, " %02x", byte);
        dump << hex;
      }
      dump << "\n";
    }
  }
  const std::string txt = (work / "artrdm.txt").string();
  const std::string pcap = (work / "artrdm.pcap").string();
  ASSERT_EQ(std::system(("text2pcap -q -u 6454,6454 '" + txt + "' '" + pcap + "' 2>/dev/null").c_str()), 0);
  const std::string fields =
      Output("tshark -r '" + pcap +
             "' -T fields -E separator=, -e rdm.len -e rdm.dst -e rdm.src -e rdm.tn -e rdm.port_id -e rdm.rt"
             " -e rdm.cc -e rdm.pid -e rdm.pdl -e rdm.checksum -e rdm.checksum.status 2>/dev/null");
  std::filesystem::remove_all(work);

  std::istringstream lines(fields);
  for (const Case& c : cases) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << c.what << "\n" << fields;
    std::vector<std::string> t;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) t.push_back(cell);
    t.resize(11);
    RdmFields f;
    RdmDecode(c.message, &f);
    ASSERT_TRUE(f.full) << c.what;
    auto uid = [](std::string text) {
      std::string plain;
      for (char ch : text) {
        if (ch != ':') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      }
      return plain;
    };
    // tshark writes some numbers in decimal, others (the response type) in hex.
    auto number = [](const std::string& hex_or_decimal) { return std::stoul(hex_or_decimal, nullptr, 0); };
    const bool response = RdmIsResponseClass(c.message[20]);
    EXPECT_EQ(t[0], f.message_length) << c.what;
    EXPECT_EQ(t[1], uid(f.destination)) << c.what;
    EXPECT_EQ(t[2], uid(f.source)) << c.what;
    EXPECT_EQ(number(t[3]), number(f.transaction.substr(0, 4))) << c.what;
    EXPECT_EQ(number(response ? t[5] : t[4]), number(f.port_or_response.substr(0, 4))) << c.what;
    EXPECT_EQ(t[6], f.command_class.substr(0, 4)) << c.what;
    EXPECT_EQ(t[7], f.parameter_id.substr(0, 6)) << c.what;
    EXPECT_EQ(number(t[8]), number(f.data_length)) << c.what;
    EXPECT_EQ(t[9], f.checksum) << c.what;
    EXPECT_EQ(t[10] == "1", f.checksum_ok) << c.what << ": tshark's verdict " << t[10];
  }
}

}  // namespace

}  // namespace rdm_decode_interop_test
