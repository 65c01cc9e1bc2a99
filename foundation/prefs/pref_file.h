// The preferences file: the one file that holds every preference,
// $XDG_CONFIG_HOME/quorvane/prefs.bin. Layout: "PREF", a zero u32, then the
// B-tree store (its 24-byte header at offset 8).
// Opening for reading never changes the file: a missing file, or one that
// cannot be read, gives a store whose reads all report absence. A file that
// is there but cannot be read (damaged, no header, permission denied, not a
// regular file) is reported with one log line, once until it is read or
// replaced again, so that a technician sees why the settings are gone.
// Opening for writing works on a copy: the old file's bytes go to a temporary
// file in the same folder (taking its permission bits), the store is opened
// there, and Close flushes the store, closes and fsyncs the copy, renames it
// over the old file and fsyncs the folder (symbolic links resolved first). A
// store that hit any error is never written back: the old file stays exactly
// as it was. A damaged file (no header, or a damaged store) and a FIFO or
// socket in the file's place are renamed to "<name>.broken-<date>" with one
// log line, and a new empty store is made. A file that cannot be opened
// (permission denied, say) is no damage, and neither is a folder or device
// in its place: it is left alone, and the store refuses every change and
// reports at Close that nothing was saved. So does a preferences folder that
// cannot be made (the settings stay in memory; nothing goes to a temporary
// stand-in that vanishes).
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
  // Why the file at hand could not be read ("permission denied", "its store
  // is damaged"); empty when it was read, or is missing.
  const std::string& Problem() const noexcept { return m_problem; }

  // Closes the store and, for writing, makes its bytes the file: 0 on
  // success, otherwise the store's or the save's error (1 when the file was
  // left alone, see above), and the old file is left as it was. Closing a
  // file opened for reading gives 0 (whether it could be read shows as
  // Problem() while it is open).
  uint32_t Close();

 private:
  void OpenForWriting(const LStr& location);
  void OpenForReading(const LStr& location);
  void SetAside(const std::string& path);
  // An empty store that changes nothing; Close reports that nothing was
  // saved.
  void Refuse();

  std::unique_ptr<LFileSave> m_save;      // writing
  std::unique_ptr<LStrm> m_stream;        // reading, or a refused write
  std::unique_ptr<LPrefStore> m_store;
  int m_descriptor = -1;                  // the file m_stream reads
  bool m_refused = false;
  std::string m_broken_path;
  std::string m_problem;
};

// True when the stream holds "PREF" and a zero u32 at its position (the
// position moves past the 8 bytes read).
bool ReadPrefHeader(LStrm& stream);
// Writes them.
void WritePrefHeader(LStrm& stream);
