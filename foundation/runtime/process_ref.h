// Other running programs, found by name, and what the program knows of
// itself.
// LProcessIter walks the running processes (the numeric entries of /proc,
// in the order the kernel lists them), giving each one's process id and
// name: the executable's file name when it can be read, else the kernel's
// short command name. Processes that end during the walk are skipped.
// CAppProcessRef names another program: by name (compared ignoring case)
// when it has one; Linux programs carry no four-character signature, so a
// reference without a name finds nothing. It remembers the process it found
// and checks on the next question that the process still runs under that
// name (a process id can be reused), else it searches again.
// LAppInfo is the program's own record: the executable's path, the folder
// of its shared data, and its signature.
// Any thread; an iterator or reference is used by one thread at a time.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/four_cc.h"
#include "foundation/text/lstr.h"

class LProcessIter {
 public:
  // Walks the processes of `proc_root` (a folder laid out as /proc).
  explicit LProcessIter(std::string proc_root = "/proc");
  ~LProcessIter();
  LProcessIter(const LProcessIter&) = delete;
  LProcessIter& operator=(const LProcessIter&) = delete;

  // Back before the first process.
  void Init();
  // Moves to the next process; false at the end of the list.
  bool Next();
  pid_t Pid() const noexcept { return m_pid; }
  const std::string& Name() const noexcept { return m_name; }

 private:
  std::string m_root;
  DIR* m_dir = nullptr;
  pid_t m_pid = 0;
  std::string m_name;
};

// The name /proc gives a process (see LProcessIter); empty when it has gone.
std::string ProcessName(std::string_view proc_root, pid_t pid);

class CAppProcessRef {
 public:
  explicit CAppProcessRef(uint32_t identifier, std::string proc_root = "/proc");

  // Names the program and forgets the process found before.
  void SetName(std::string_view name);
  const LStr& Name() const noexcept { return m_name; }
  // The process found last still runs under the name, or another one does.
  bool IsRunning();
  // Searches the running processes; true (keeping its id) at the first match.
  bool Find();
  pid_t Pid() const noexcept { return m_pid; }

 private:
  bool Matches(const std::string& process_name) const;

  LStr m_name;
  // The program's signature, kept as given: Linux processes are found by name.
  [[maybe_unused]] uint32_t m_identifier;
  std::string m_root;
  pid_t m_pid = 0;
};

inline constexpr uint32_t kAppSignature = FourCC("QVRN");

struct LAppInfo {
  LStr app_path;      // the executable, as a location
  LStr bundle_path;   // the folder of the program's shared data, as a location
  uint32_t signature = 0;
};

// Fills the program's own record.
void MakeAppInfo(LAppInfo& info);
