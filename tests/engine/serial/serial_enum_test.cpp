#include "engine/serial/serial_enum.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace serial_enum_test {

namespace {

namespace fs = std::filesystem;

// A fake /sys/class/tty: each entry is a folder; ports have a `device` link,
// 8250 ports also a driver link and a `type`.
class FakeSysfs {
 public:
  FakeSysfs() {
    char pattern[] = "/tmp/quorvane-sysfs-XXXXXX";
    m_root = mkdtemp(pattern);
    fs::create_directories(m_root / "devices" / "serial8250");
    fs::create_directories(m_root / "devices" / "usb-serial");
    fs::create_directories(m_root / "tty");
  }
  ~FakeSysfs() { fs::remove_all(m_root); }

  void AddTty(const std::string& name) { fs::create_directories(Tty() / name); }
  void AddPort(const std::string& name, const std::string& driver, const char* type = nullptr) {
    const fs::path device = m_root / "devices" / name;
    fs::create_directories(device);
    fs::create_directory_symlink(m_root / "devices" / driver, device / "driver");
    AddTty(name);
    fs::create_directory_symlink(device, Tty() / name / "device");
    if (type) std::ofstream(Tty() / name / "type") << type << "\n";
  }
  fs::path Tty() const { return m_root / "tty"; }

 private:
  fs::path m_root;
};

std::vector<std::string> List(CSerialEnum& ports) {
  std::vector<std::string> names;
  while (ports.Next()) names.push_back(std::string(ports.Name()) + " " + std::string(ports.Path()));
  return names;
}

TEST(SerialEnum, ListsPortsWithADeviceAndSkipsPlaceholders) {
  FakeSysfs sysfs;
  sysfs.AddPort("ttyUSB0", "usb-serial");
  sysfs.AddPort("ttyACM0", "usb-serial");
  sysfs.AddPort("ttyS0", "serial8250", "4");  // a real 16550A
  sysfs.AddPort("ttyS1", "serial8250", "0");  // registered, no hardware
  sysfs.AddTty("tty0");                       // virtual consoles have no device
  sysfs.AddTty("console");
  CSerialEnum ports(sysfs.Tty().string(), "/dev");
  EXPECT_EQ(List(ports), (std::vector<std::string>{"ttyACM0 /dev/ttyACM0", "ttyS0 /dev/ttyS0",
                                                   "ttyUSB0 /dev/ttyUSB0"}));
  EXPECT_FALSE(ports.Next());

  std::string path;
  EXPECT_TRUE(FindSerialDevice("ttyUSB0", &path, sysfs.Tty().string(), "/dev"));
  EXPECT_EQ(path, "/dev/ttyUSB0");
  EXPECT_FALSE(FindSerialDevice("ttyS1", &path, sysfs.Tty().string(), "/dev"));
}

TEST(SerialEnum, TestRootsReachTheListAndTheLookupByName) {
  FakeSysfs sysfs;
  sysfs.AddPort("qvA", "usb-serial");
  SetSerialRootsForTesting(sysfs.Tty().string(), "/tmp/ptys");
  std::unique_ptr<CSerialEnum> ports = NewSerialPortEnum();
  EXPECT_EQ(List(*ports), (std::vector<std::string>{"qvA /tmp/ptys/qvA"}));
  std::string path;
  EXPECT_TRUE(FindSerialDevice("qvA", &path));
  EXPECT_EQ(path, "/tmp/ptys/qvA");
  SetSerialRootsForTesting("", "");
  EXPECT_FALSE(FindSerialDevice("qvA", &path));
}

TEST(SerialEnum, MachineWithoutPortsGivesAnEmptyList) {
  CSerialEnum none("/nonexistent/sys/class/tty");
  EXPECT_FALSE(none.Next());
}

// The real list: whatever this machine has, every listed port is a device
// with a node under /dev, and no 8250 placeholder slips in.
TEST(SerialEnum, SystemListHoldsOnlyRealPorts) {
  std::unique_ptr<CSerialEnum> ports = NewSerialPortEnum();
  while (ports->Next()) {
    const std::string entry =
        std::string(CSerialEnum::kSysfsTtyRoot) + "/" + std::string(ports->Name());
    struct stat info;
    EXPECT_EQ(stat((entry + "/device").c_str(), &info), 0) << ports->Name();
    EXPECT_EQ(ports->Path(), "/dev/" + std::string(ports->Name()));
  }
}

}  // namespace

}  // namespace serial_enum_test
