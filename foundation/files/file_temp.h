// Temporary files.
// Scratch storage (the undo ring, B-tree node images) is anonymous: an
// O_TMPFILE file in the private temporary folder, or memfd_create where the
// file system refuses O_TMPFILE. It has no name, so nothing is left behind
// even when the process is killed.
// Scratch storage too large for memory (recordings) goes to a folder the
// caller names, $XDG_CACHE_HOME/quorvane as a rule, still as an unnamed
// O_TMPFILE file; where that folder cannot be had or its file system refuses
// unnamed files, it falls back to memory.
// Named temporary files (exports another program opens, recorder files) go
// in a private folder, $XDG_RUNTIME_DIR/quorvane or else a folder made with
// mkdtemp under $TMPDIR (or /tmp), created 0700 and checked to be ours. Their
// names carry the tick count before the extension; they are created with
// O_CREAT|O_EXCL|O_NOFOLLOW (a taken name gets a further number) and are
// deleted by their owner.
// Any thread; each object is used by the thread that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

// The user's runtime folder (sockets and locks of the user's running
// programs): $XDG_RUNTIME_DIR when it names an absolute path, else
// "runtime-<user name>" under $TMPDIR (or /tmp), where the toolkit falls back
// too: created 0700, or an existing folder (not a link) of the user's,
// tightened to 0700. Empty when neither can be had (the folder there belongs
// to another user).
std::optional<std::string> UserRuntimeFolderPath();

// The private folder for named temporary files, created when missing; empty
// when none can be made.
std::optional<std::string> PrivateTempFolderPath();
LStr PrivateTempFolder();

// The per-user cache folder, $XDG_CACHE_HOME/quorvane (else
// $HOME/.cache/quorvane), created 0700 with its parents when missing; empty
// when it cannot be had.
std::optional<std::string> CacheFolderPath();

// A named file in a folder; deletes it on destruction when asked to.
class LFileObject {
 public:
  // A null folder means the private temporary folder.
  LFileObject(std::string_view name, const LStr& folder);
  virtual ~LFileObject();
  LFileObject(const LFileObject&) = delete;
  LFileObject& operator=(const LFileObject&) = delete;

  uint32_t Error() const noexcept { return m_error; }  // 0, or 1 when the file could not be made
  const LStr& Location() const noexcept { return m_location; }
  void SetDeleteOnClose(bool delete_on_close) noexcept { m_delete_on_close = delete_on_close; }

 protected:
  uint32_t m_error = 0;
  bool m_delete_on_close = false;
  LStr m_location;
};

// A new, uniquely named file (permission bits 0600), deleted when the object
// goes. Its descriptor stays open for reading and writing until then.
class LTempFile : public LFileObject {
 public:
  explicit LTempFile(std::string_view name, const LStr& folder = LStr());
  ~LTempFile() override;

  int Descriptor() const noexcept { return m_descriptor; }

 private:
  int m_descriptor = -1;
};

// Anonymous scratch storage: an open descriptor and nothing named.
class LScratchFile {
 public:
  // `purpose` names the memory file in /proc listings ("undo ring").
  explicit LScratchFile(std::string_view purpose);
  // An unnamed file in `folder_path` (created 0700 with its parents when
  // missing), else in memory.
  LScratchFile(std::string_view purpose, std::string_view folder_path);
  ~LScratchFile();
  LScratchFile(const LScratchFile&) = delete;
  LScratchFile& operator=(const LScratchFile&) = delete;

  bool IsOpen() const noexcept { return m_descriptor >= 0; }
  int Descriptor() const noexcept { return m_descriptor; }
  // The file lives in memory (no folder took it).
  bool InMemory() const noexcept { return m_in_memory; }

 private:
  void Open(std::string_view purpose, const std::optional<std::string>& folder_path);

  int m_descriptor = -1;
  bool m_in_memory = false;
};
