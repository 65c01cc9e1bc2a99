#include "foundation/runtime/process_ref.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>

#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/text/encoding.h"
#include "foundation/text/numbers.h"
#include "foundation/text/str_compare.h"

LProcessIter::LProcessIter(std::string proc_root) : m_root(std::move(proc_root)) {}

LProcessIter::~LProcessIter() {
  if (m_dir) closedir(m_dir);
}

void LProcessIter::Init() {
  if (m_dir) closedir(m_dir);
  m_dir = nullptr;
  m_pid = 0;
  m_name.clear();
}

bool LProcessIter::Next() {
  if (!m_dir) {
    if (m_pid != 0) return false;  // the walk ended
    m_dir = opendir(m_root.c_str());
    if (!m_dir) return false;
  }
  while (const dirent* entry = readdir(m_dir)) {
    int32_t pid = 0;
    if (!ParseDigits(entry->d_name, pid) || pid <= 0) continue;
    std::string name = ProcessName(m_root, pid);
    if (name.empty()) continue;  // gone meanwhile
    m_pid = pid;
    m_name = std::move(name);
    return true;
  }
  closedir(m_dir);
  m_dir = nullptr;
  m_pid = -1;
  return false;
}

std::string ProcessName(std::string_view proc_root, pid_t pid) {
  const std::string folder = std::string(proc_root) + "/" + std::to_string(pid);
  char target[PATH_MAX];
  const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target - 1);
  if (length > 0) {
    std::string_view path(target, static_cast<size_t>(length));
    // A replaced executable reads "<path> (deleted)".
    if (path.ends_with(" (deleted)")) path.remove_suffix(10);
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!name.empty()) return std::string(name);
  }
  std::ifstream comm(folder + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

CAppProcessRef::CAppProcessRef(uint32_t identifier, std::string proc_root)
    : m_identifier(identifier), m_root(std::move(proc_root)) {}

void CAppProcessRef::SetName(std::string_view name) {
  m_name = LStr(name);
  m_pid = 0;
}

bool CAppProcessRef::Matches(const std::string& process_name) const {
  if (m_name.IsEmpty()) return false;  // no signatures to compare on Linux
  const std::string text = IsValidUTF8(process_name) ? process_name : LegacyToUTF8(process_name);
  return TextEqualNoCase(text.c_str(), m_name.CStr());
}

bool CAppProcessRef::IsRunning() {
  if (m_pid > 0 && Matches(ProcessName(m_root, m_pid))) return true;
  return Find();
}

bool CAppProcessRef::Find() {
  m_pid = 0;
  LProcessIter processes(m_root);
  while (processes.Next()) {
    if (!Matches(processes.Name())) continue;
    m_pid = processes.Pid();
    return true;
  }
  return false;
}

void MakeAppInfo(LAppInfo& info) {
  char target[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", target, sizeof target - 1);
  info.app_path = length > 0 ? LocationFromPath(std::string(target, static_cast<size_t>(length))) : LStr();
  info.bundle_path = GetSharedSupportPath("");
  info.signature = kAppSignature;
}
