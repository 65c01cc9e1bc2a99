// File operations on locations: creating files and folders with a fixed
// choice of what to do when the name is taken, deleting files, stepping
// through folders and searching a folder tree.
// Results: 0 done (or an existing item of the right kind used), 1 any other
// failure or a folder given to delete, 2 missing volume, folder or item or a
// bad name (every refused location), 3 the name is taken and may not be used.
// Create modes: 0 use an existing item of the right kind, 1 fail when taken,
// 2 or more try "Name2", "Name3", ... before the extension until one is free.
// Items whose name begins with "." are hidden. HFS type and creator codes do
// not exist here: setting them does nothing.
// Any thread; the objects are used by the thread that made them.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"

inline constexpr uint32_t kFileOpDone = 0;
inline constexpr uint32_t kFileOpFailed = 1;
inline constexpr uint32_t kFileOpMissing = 2;
inline constexpr uint32_t kFileOpExists = 3;

// The result of a create or delete and the location it ended on (for a
// numbered create, the name actually made).
class LFileOp {
 public:
  uint32_t Result() const noexcept { return m_result; }
  const LStr& Location() const noexcept { return m_location; }

 protected:
  uint32_t m_result = kFileOpFailed;
  LStr m_location;
};

// Creates an empty file (permission bits 0666 less the umask).
class LFileCreate : public LFileOp {
 public:
  LFileCreate(const LStr& location, uint32_t mode);
};

class LFolderCreate : public LFileOp {
 public:
  LFolderCreate(const LStr& location, uint32_t mode);
};

// Deletes a file or a symbolic link; folders are never deleted here.
class LFileDelete : public LFileOp {
 public:
  explicit LFileDelete(const LStr& location);
};

// Creates a file with the given permission bits, the name chosen as for
// LFileCreate; on success `descriptor` is open for reading and writing (the
// caller closes it). Used for temporary files.
LFileOp CreateFileWithMode(const LStr& location, uint32_t mode, mode_t permissions, int& descriptor);

// One file-system item, or (enumerating) the entries of a folder one at a
// time. Status: 0 standing on an item, 3 not reachable, not a folder, or
// past the last entry.
class LDirIter {
 public:
  static constexpr uint32_t kOk = 0;
  static constexpr uint32_t kEnd = 3;

  LDirIter(const LStr& location, bool enumerate);
  // The other iterator's current entry, enumerated when asked and a folder.
  LDirIter(const LDirIter& entry, bool enumerate);
  LDirIter(const LDirIter&) = delete;
  LDirIter& operator=(const LDirIter&) = delete;
  ~LDirIter();

  uint32_t Status() const noexcept { return m_status; }
  // The current entry's location when enumerating, else the item's.
  const LStr& GetSpec() const noexcept { return m_current; }
  bool Next();

  // The current item (following symbolic links).
  bool IsDirectory() const noexcept { return m_status == kOk && S_ISDIR(m_stat.st_mode); }
  bool IsHidden() const noexcept { return m_status == kOk && m_name.starts_with('.'); }
  const std::string& GetName() const noexcept { return m_name; }
  const struct stat& Stat() const noexcept { return m_stat; }

  // Writes pending attributes; there are none on Linux (type and creator
  // codes are no-ops), so it reports the status unchanged.
  uint32_t Commit() { return m_status; }

 private:
  void Open(const LStr& location, bool enumerate);
  bool StepToEntry();

  uint32_t m_status = kEnd;
  LStr m_location;
  LStr m_current;
  std::string m_name;
  struct stat m_stat {};
  DIR* m_dir = nullptr;
};

// A depth-first walk over a folder tree, each folder's entries in the order
// the folder lists them, hidden entries skipped. A folder is entered at most
// once (by device and inode, the top folder counted), so symbolic link loops
// end, and never when its entries would lie deeper than `max_depth`.
class LFolderWalker {
 public:
  enum class Step { kNext, kEnter, kStop };

  virtual ~LFolderWalker() = default;
  // An entry `depth` levels below the top folder (0: the top folder's own).
  // `can_enter`: a folder not entered yet whose entries lie within the
  // depth. kEnter (heeded only then) walks its entries next; kStop ends
  // the walk.
  virtual Step Entry(const LDirIter& entry, int depth, bool can_enter) = 0;
  // After the entries of a folder that was entered.
  virtual void Leave(int /*depth*/) {}
};

// Walks the tree under `folder`; false when the walker stopped it.
bool WalkFolderTree(const LStr& folder, LFolderWalker& walker, int max_depth);

// Searches a folder tree depth first for a file named `name` (ignoring
// case), skipping hidden entries; each folder is visited once, so symbolic
// link loops end. `found` is the file's location when the result is true.
bool FindFileInTree(const LStr& folder, std::string_view name, LStr& found);

// Type and creator codes are a classic Mac OS idea: nothing is stored.
inline bool SetFileTypeCreator(const LStr& /*location*/, uint32_t /*type*/, uint32_t /*creator*/) { return true; }

// A node of a folder tree (the equipment library menu); it owns its children,
// kept sorted by name (byte order).
struct LFolderNode {
  static constexpr uint32_t kFolder = 1;  // bit of `value`: the entry is a folder

  LStr name;
  uint32_t value = 0;
  std::vector<std::unique_ptr<LFolderNode>> children;

  bool IsFolder() const noexcept { return (value & kFolder) != 0; }
};

// Adds the entries of `folder` (not hidden ones) under `node`, folders with
// their own entries, merging by name with what the node holds already: a
// second folder scanned into the same node shares its subfolders of equal
// names. Each folder is entered once (symbolic link loops end) and no deeper
// than 16 levels; a folder past that depth is listed without its entries. An
// unreadable folder adds nothing.
void ScanFolderTree(const LStr& folder, LFolderNode& node);
