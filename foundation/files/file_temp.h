// Temporary files.
// Scratch storage (the undo ring, B-tree node images) is anonymous: an
// O_TMPFILE file in the private temporary folder, or memfd_create where the
// file system refuses O_TMPFILE. It has no name, so nothing is left behind
// even when the process is killed.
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

// The private folder for named temporary files, created when missing; empty
// when none can be made.
std::optional<std::string> PrivateTempFolderPath();
LStr PrivateTempFolder();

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
  ~LScratchFile();
  LScratchFile(const LScratchFile&) = delete;
  LScratchFile& operator=(const LScratchFile&) = delete;

  bool IsOpen() const noexcept { return m_descriptor >= 0; }
  int Descriptor() const noexcept { return m_descriptor; }

 private:
  int m_descriptor = -1;
};
