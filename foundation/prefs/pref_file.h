// The preferences file: the one file that holds every preference,
// $XDG_CONFIG_HOME/quorvane/prefs.bin. Layout: "PREF", a zero u32, then the
// B-tree store (its 24-byte header at offset 8).
// Opening for reading never changes the file: a missing file, or one without
// the header, gives a store whose reads all report absence.
// Opening for writing works on a copy: the old file's bytes go to a temporary
// file in the same folder (taking its permission bits), the store is opened
// there, and Close flushes the store, closes and fsyncs the copy, renames it
// over the old file and fsyncs the folder (symbolic links resolved first). A
// store that hit any error is never written back: the old file stays exactly
// as it was. An unreadable file (no header, or a damaged store) is renamed to
// "<name>.broken-<date>" with one log line, and a new empty store is made.
// Main thread only; the application opens the file, reads or writes through
// the store and closes it again at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

class LFileSave;
class LPrefStore;
class LStrm;

inline constexpr char kPrefFileName[] = "prefs.bin";

class LPrefFile {
 public:
  static constexpr uint32_t kMagic = 0x50524546;  // "PREF"
  static constexpr uint32_t kHeaderSize = 8;

  enum class Mode : uint8_t {
    kRead,   // the file as it is, never changed
    kWrite,  // a copy of it, which Close puts in its place
  };

  LPrefFile();
  // Closes the file when still open (its result is lost: call Close).
  ~LPrefFile();
  LPrefFile(const LPrefFile&) = delete;
  LPrefFile& operator=(const LPrefFile&) = delete;

  // Opens `file_name` in the user's preferences folder.
  void Open(std::string_view file_name, Mode mode);
  // Opens `file_name` in the folder a location names.
  void OpenIn(const LStr& folder, std::string_view file_name, Mode mode);

  // The store of the open file (always present while open).
  LPrefStore& Store() noexcept { return *m_store; }
  bool IsOpen() const noexcept { return m_store != nullptr; }
  // The path the file was set aside under when it could not be read; empty
  // otherwise.
  const std::string& BrokenPath() const noexcept { return m_broken_path; }

  // Closes the store and, for writing, makes its bytes the file: 0 on
  // success, otherwise the store's or the save's error, and the old file is
  // left as it was. Closing a file opened for reading gives 0 (whether it
  // could be read shows as Store().Error() while it is open).
  uint32_t Close();

 private:
  void OpenForWriting(const LStr& location);
  void OpenForReading(const LStr& location);
  void SetAside(const std::string& path);

  std::unique_ptr<LFileSave> m_save;      // writing
  std::unique_ptr<LStrm> m_stream;        // reading
  std::unique_ptr<LPrefStore> m_store;
  std::string m_broken_path;
};

// True when the stream holds "PREF" and a zero u32 at its position (the
// position moves past the 8 bytes read).
bool ReadPrefHeader(LStrm& stream);
// Writes them.
void WritePrefHeader(LStrm& stream);
