#include "engine/serial/serial_enum.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/files/location.h"

namespace {

constexpr size_t kTypeTextMax = 16;  // the `type` attribute is a small number

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The attribute's text without surrounding white space; empty when it is
// no regular file (a FIFO in a test tree must not block the listing).
std::string ReadAttribute(const std::string& path) {
  const int fd = OpenDataFile(path, false);
  if (fd < 0) return {};
  char text[kTypeTextMax];
  const ssize_t length = read(fd, text, sizeof text);
  close(fd);
  if (length <= 0) return {};
  std::string_view value(text, static_cast<size_t>(length));
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return std::string(value);
}

// A port that a serial driver (8250 above all) registers whether or not a
// UART is there: its port type is 0, unknown. Ports of other drivers (USB
// adapters) have no `type`.
bool IsPlaceholder(const std::string& entry) { return ReadAttribute(entry + "/type") == "0"; }

}  // namespace

CSerialEnum::CSerialEnum(std::string_view sysfs_root, std::string_view device_root) {
  const std::string root(sysfs_root);
  DIR* folder = opendir(root.c_str());
  if (!folder) return;
  while (const dirent* item = readdir(folder)) {
    const std::string name = item->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string entry = root + "/" + name;
    if (!Exists(entry + "/device") || IsPlaceholder(entry)) continue;
    m_ports.push_back({name, std::string(device_root) + "/" + name});
  }
  closedir(folder);
  std::sort(m_ports.begin(), m_ports.end(),
            [](const Port& a, const Port& b) { return a.name < b.name; });
}

bool CSerialEnum::Next() noexcept {
  const size_t next = m_cursor == static_cast<size_t>(-1) ? 0 : m_cursor + 1;
  if (next >= m_ports.size()) {
    m_cursor = m_ports.size();
    return false;
  }
  m_cursor = next;
  return true;
}

namespace {

struct SRoots {
  std::string sysfs = CSerialEnum::kSysfsTtyRoot;
  std::string device = CSerialEnum::kDeviceRoot;
};

SRoots& Roots() {
  static SRoots roots;
  return roots;
}

}  // namespace

void SetSerialRootsForTesting(std::string_view sysfs_root, std::string_view device_root) {
  Roots().sysfs = sysfs_root.empty() ? CSerialEnum::kSysfsTtyRoot : std::string(sysfs_root);
  Roots().device = device_root.empty() ? CSerialEnum::kDeviceRoot : std::string(device_root);
}

std::unique_ptr<CSerialEnum> NewSerialPortEnum() {
  return std::make_unique<CSerialEnum>(Roots().sysfs, Roots().device);
}

bool FindSerialDevice(std::string_view name, std::string* path) {
  return FindSerialDevice(name, path, Roots().sysfs, Roots().device);
}

bool FindSerialDevice(std::string_view name, std::string* path, std::string_view sysfs_root,
                      std::string_view device_root) {
  CSerialEnum ports(sysfs_root, device_root);
  while (ports.Next()) {
    if (ports.Name() == name) {
      *path = ports.Path();
      return true;
    }
  }
  return false;
}
