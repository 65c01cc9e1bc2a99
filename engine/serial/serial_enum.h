// The serial ports of the machine, as the serial controller offers them.
// A port is an entry of /sys/class/tty that has a `device` link (USB
// adapters ttyUSB*, modems ttyACM*, real ttyS* ports); the placeholders that
// the 8250 driver registers without a UART (port `type` 0) are left out. A
// port's name is its tty name and its device is /dev/<name>. Ports are listed
// in name order.
// Not thread-safe: an enumerator belongs to the thread that made it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CSerialEnum {
 public:
  static constexpr const char* kSysfsTtyRoot = "/sys/class/tty";
  static constexpr const char* kDeviceRoot = "/dev";

  // Reads the list at once; the roots are replaced only by tests.
  explicit CSerialEnum(std::string_view sysfs_root = kSysfsTtyRoot,
                       std::string_view device_root = kDeviceRoot);
  virtual ~CSerialEnum() = default;

  // Steps to the first port, then to the next; false at the end.
  bool Next() noexcept;
  // The current port's tty name ("ttyUSB0") and device path ("/dev/ttyUSB0").
  std::string_view Name() const noexcept { return m_ports[m_cursor].name; }
  std::string_view Path() const noexcept { return m_ports[m_cursor].path; }

 private:
  struct Port {
    std::string name;
    std::string path;
  };
  std::vector<Port> m_ports;
  size_t m_cursor = static_cast<size_t>(-1);
};

// A new enumerator over the system's serial ports (or the test roots); the
// caller owns it.
std::unique_ptr<CSerialEnum> NewSerialPortEnum();

// The device path of the port with that tty name, looked up in the system's
// list (or the test roots); false when the port is not there.
bool FindSerialDevice(std::string_view name, std::string* path);
// The same in the given roots.
bool FindSerialDevice(std::string_view name, std::string* path, std::string_view sysfs_root,
                      std::string_view device_root);

// Tests: the roots that NewSerialPortEnum and the one-root FindSerialDevice
// (so CSerialPort's lookup by name) use from now on, so that a fake sysfs
// tree lists pseudo-terminals as ports; empty roots go back to the system's.
// Main thread, before any port is opened.
void SetSerialRootsForTesting(std::string_view sysfs_root, std::string_view device_root);
