/*
 * Creates, deletes, lists and searches files and folders named by locations, each turned into a
 * path before a system call. The create forms share one routine that tries to make the item first
 * and consults the mode only when the name is taken. Folder trees are walked by one recursive
 * function over LDirIter, which hands each visible entry to an LFolderWalker; the name search and
 * the menu tree scan are two such walkers. A walker's answer decides whether a folder is entered,
 * and a set of device and inode pairs keeps link loops from recursing forever.
 */
#include "foundation/files/file_ops.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "foundation/files/location.h"
#include "foundation/text/str_compare.h"

namespace {

constexpr uint32_t kMaxNumberedName = 100000;  // a folder with this many "NameN" is not searched further
constexpr int kMaxTreeDepth = 256;             // deeper folder trees are not searched
constexpr int kMaxMenuTreeDepth = 16;          // deeper folders are listed without their entries

// A path error that means "missing or bad name".
bool IsMissingError(int error) noexcept {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EINVAL;
}

enum class ItemKind { kFile, kFolder };

// Shared by the file, folder and descriptor creates. A non-null descriptor is set to -1 first, so
// it holds an open file only after a file was really made; with null the new file is closed at
// once.
LFileOp CreateItem(const LStr& location, uint32_t mode, ItemKind kind, mode_t permissions, int* descriptor) {
  // The result fields are protected in LFileOp, so a local derived type fills them. It adds no
  // fields, so slicing it on return loses nothing.
  struct Result : LFileOp {
    Result(uint32_t code, LStr where) {
      m_result = code;
      m_location = std::move(where);
    }
  };
  if (descriptor) *descriptor = -1;
  LStr current = location;
  for (uint32_t next_number = 2;; ++next_number) {
    const auto path = LocationToPath(current);
    if (!path || path->ends_with('/')) return Result(kFileOpMissing, current);  // no name

    int made;
    if (kind == ItemKind::kFolder) {
      made = mkdir(path->c_str(), permissions);
    } else {
      // O_EXCL makes the check for a taken name and the creation one step, so another process
      // cannot slip a file in between, and an existing file is never opened here.
      made = open(path->c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, permissions);
      if (made >= 0) {
        if (descriptor) {
          *descriptor = made;
        } else {
          close(made);
        }
        made = 0;
      }
    }
    if (made == 0) return Result(kFileOpDone, current);

    const int error = errno;
    if (error != EEXIST) return Result(IsMissingError(error) ? kFileOpMissing : kFileOpFailed, current);
    if (mode == 1) return Result(kFileOpExists, current);
    if (mode == 0) {
      // An existing item of the right kind is used (never for a descriptor:
      // that create promises a new file).
      struct stat existing {};
      // stat follows links, so a link to a folder counts as a folder, while a dangling link fails
      // here and is reported as a taken name.
      if (descriptor || stat(path->c_str(), &existing) != 0) return Result(kFileOpExists, current);
      const bool is_folder = S_ISDIR(existing.st_mode);
      const bool right_kind = kind == ItemKind::kFolder ? is_folder : !is_folder;
      return Result(right_kind ? kFileOpDone : kFileOpExists, current);
    }
    // The plain name is tried first, then numbers 2 to 100000; the check stops the loop once
    // 100000 was taken too.
    if (next_number > kMaxNumberedName) return Result(kFileOpFailed, current);
    // Numbering restarts from the original location each time, giving "Name2" then "Name3" instead
    // of "Name23".
    current = location;
    MakeNumberedFileName(current, next_number);
  }
}

}  // namespace

LFileCreate::LFileCreate(const LStr& location, uint32_t mode) {
  static_cast<LFileOp&>(*this) = CreateItem(location, mode, ItemKind::kFile, 0666, nullptr);
}

LFolderCreate::LFolderCreate(const LStr& location, uint32_t mode) {
  static_cast<LFileOp&>(*this) = CreateItem(location, mode, ItemKind::kFolder, 0777, nullptr);
}

LFileOp CreateFileWithMode(const LStr& location, uint32_t mode, mode_t permissions, int& descriptor) {
  return CreateItem(location, mode, ItemKind::kFile, permissions, &descriptor);
}

LFileDelete::LFileDelete(const LStr& location) {
  m_location = location;
  const auto path = LocationToPath(location);
  if (!path) {
    m_result = kFileOpMissing;
    return;
  }
  struct stat item {};
  // lstat looks at the link itself, so a link to a folder passes the folder check below and only
  // the link is removed.
  if (lstat(path->c_str(), &item) != 0) {
    m_result = IsMissingError(errno) ? kFileOpMissing : kFileOpFailed;
    return;
  }
  if (S_ISDIR(item.st_mode)) {
    m_result = kFileOpFailed;
    return;
  }
  if (unlink(path->c_str()) != 0) {
    m_result = IsMissingError(errno) ? kFileOpMissing : kFileOpFailed;
    return;
  }
  m_result = kFileOpDone;
}

// ---- Folder iteration ----

LDirIter::LDirIter(const LStr& location, bool enumerate) { Open(location, enumerate); }

LDirIter::LDirIter(const LDirIter& entry, bool enumerate) {
  // An iterator not standing on an item, or a non-folder to be enumerated, yields one already at
  // its end that still carries the entry's location.
  if (entry.m_status != kOk || (enumerate && !entry.IsDirectory())) {
    m_status = kEnd;
    m_location = m_current = entry.m_current;
    return;
  }
  Open(entry.m_current, enumerate);
}

LDirIter::~LDirIter() {
  if (m_dir) closedir(m_dir);
}

void LDirIter::Open(const LStr& location, bool enumerate) {
  m_location = m_current = location;
  // Set before anything can fail, so each early return below leaves the iterator at its end.
  m_status = kEnd;
  const auto path = LocationToPath(location);
  if (!path) return;
  if (!enumerate) {
    if (stat(path->c_str(), &m_stat) != 0) return;
    m_name = GetPathFileName(location);
    m_status = kOk;
    return;
  }
  m_dir = opendir(path->c_str());
  if (!m_dir) return;
  StepToEntry();
}

bool LDirIter::Next() {
  // A single item has no open folder, so the first step moves past it; the same test makes further
  // calls after the last entry harmless.
  if (!m_dir) {
    m_status = kEnd;
    return false;
  }
  return StepToEntry();
}

bool LDirIter::StepToEntry() {
  while (true) {
    errno = 0;
    const dirent* entry = readdir(m_dir);
    if (!entry) {
      closedir(m_dir);
      // Cleared so that neither the destructor nor a later Next touches the closed folder.
      m_dir = nullptr;
      m_status = kEnd;
      m_name.clear();
      m_current = m_location;
      return false;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // An entry that vanished or is a dangling link still stands as an entry;
    // lstat gives it a kind.
    if (fstatat(dirfd(m_dir), entry->d_name, &m_stat, 0) != 0 &&
        fstatat(dirfd(m_dir), entry->d_name, &m_stat, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;
    }
    m_name = name;
    m_current = JoinPath(m_location, name);
    m_status = kOk;
    return true;
  }
}

// ---- Search ----

namespace {

using LFolderId = std::pair<dev_t, ino_t>;

bool WalkEntries(LDirIter& folder, LFolderWalker& walker, std::set<LFolderId>& visited, int depth, int max_depth) {
  // Opening the iterator already stands it on the first entry, so the status is tested before the
  // first step. An unreadable folder starts at its end and counts as finished.
  for (bool more = folder.Status() == LDirIter::kOk; more; more = folder.Next()) {
    if (folder.IsHidden()) continue;
    const LFolderId id{folder.Stat().st_dev, folder.Stat().st_ino};
    const bool can_enter = folder.IsDirectory() && depth < max_depth && !visited.contains(id);
    const LFolderWalker::Step step = walker.Entry(folder, depth, can_enter);
    if (step == LFolderWalker::Step::kStop) return false;
    if (step != LFolderWalker::Step::kEnter || !can_enter) continue;
    // Marked only when really entered: a folder refused for its depth or passed over by the walker
    // can still be entered through another path.
    visited.insert(id);
    LDirIter inner(folder, true);
    const bool finished = WalkEntries(inner, walker, visited, depth + 1, max_depth);
    // Called before the stop test, and also for a folder that could not be read, so every entered
    // folder is matched by one Leave.
    walker.Leave(depth + 1);
    if (!finished) return false;
  }
  return true;
}

// Stops at the first file of the name; every folder is entered.
class FileSearch final : public LFolderWalker {
 public:
  FileSearch(std::string_view name, LStr& found) : m_name(name), m_found(found) {}

  Step Entry(const LDirIter& entry, int /*depth*/, bool /*can_enter*/) override {
    // Written for each entry seen, so after an unsuccessful search it may hold the last entry's
    // location; only a true result gives it meaning.
    m_found = entry.GetSpec();
    if (entry.IsDirectory()) return Step::kEnter;
    return StrEqualNoCase(entry.GetName().c_str(), m_name.c_str()) ? Step::kStop : Step::kNext;
  }

 private:
  const std::string m_name;
  LStr& m_found;
};

// Merges each entry into the node of its folder's level, sorted by name.
class TreeScan final : public LFolderWalker {
 public:
  explicit TreeScan(LFolderNode& node) : m_nodes{&node} {}

  Step Entry(const LDirIter& entry, int /*depth*/, bool can_enter) override {
    LFolderNode& node = *m_nodes.back();
    const std::string_view name = entry.GetName();
    // Finds the first child not less than the name: with "A" and "C" present, "B" lands before
    // "C". An equal name there is reused, which is how a second scan merges.
    auto place = std::lower_bound(node.children.begin(), node.children.end(), name,
                                  [](const std::unique_ptr<LFolderNode>& child, std::string_view key) {
                                    return child->name.View() < key;
                                  });
    LFolderNode* child = nullptr;
    if (place != node.children.end() && (*place)->name.View() == name) {
      child = place->get();
    } else {
      auto made = std::make_unique<LFolderNode>();
      made->name = LStr(name);
      child = node.children.insert(place, std::move(made))->get();
    }
    if (!entry.IsDirectory()) return Step::kNext;
    // The bit is added, never cleared, so a node once seen as a folder stays one when a later scan
    // finds a file of that name.
    child->value |= LFolderNode::kFolder;
    if (!can_enter) return Step::kNext;
    // Pushed only when the walk will enter the folder, because Leave pops one level per entered
    // folder. The pointer stays valid while siblings are inserted, since the vector moves owning
    // pointers and not the nodes.
    m_nodes.push_back(child);
    return Step::kEnter;
  }

  void Leave(int /*depth*/) override { m_nodes.pop_back(); }

 private:
  std::vector<LFolderNode*> m_nodes;
};

}  // namespace

bool WalkFolderTree(const LStr& folder, LFolderWalker& walker, int max_depth) {
  LDirIter top(folder, true);
  std::set<LFolderId> visited;
  if (const auto path = LocationToPath(folder)) {
    struct stat item {};
    // Counting the top folder as visited keeps a link back to it from being entered.
    if (stat(path->c_str(), &item) == 0) visited.insert({item.st_dev, item.st_ino});
  }
  return WalkEntries(top, walker, visited, 0, max_depth);
}

bool FindFileInTree(const LStr& folder, std::string_view name, LStr& found) {
  FileSearch search(name, found);
  // The walk returns false only when the walker stopped it, which this search does solely on a
  // match.
  return !WalkFolderTree(folder, search, kMaxTreeDepth);
}

void ScanFolderTree(const LStr& folder, LFolderNode& node) {
  TreeScan scan(node);
  WalkFolderTree(folder, scan, kMaxMenuTreeDepth);
}
