// Saving a document or the preferences without ever losing the old file.
// The target's symbolic links are resolved first, so the link stays and its
// target is replaced. The new bytes go to a temporary file in the target's
// folder ("<name>.tmp-XXXXXX", the name cut to fit the file system's limit,
// created O_EXCL|O_NOFOLLOW) that takes the old file's permission bits, with
// the owner's read bit added (a save never makes a file its owner cannot read
// back); Commit closes the stream (its sticky error decides), fsyncs the
// file, exchanges it with the old file (a plain rename where there is none or
// the file system cannot exchange), fsyncs the folder and only then removes
// the old file; a failed folder sync exchanges them back. A target that is no
// regular file (a folder, FIFO, socket or device) is never replaced. Any
// failure, or an LFileSave destroyed without Commit, removes the temporary
// file and leaves the old file exactly as it was.
// Used by the thread that made it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/text/lstr.h"
#include "foundation/files/stream.h"

class LFileSave {
 public:
  // Prepares a save to `location` (which need not exist yet).
  explicit LFileSave(const LStr& location);
  ~LFileSave();
  LFileSave(const LFileSave&) = delete;
  LFileSave& operator=(const LFileSave&) = delete;

  // The buffered stream to write the new contents to. When the temporary
  // file could not be made it has error 1.
  LStrm& Stream() noexcept { return *m_stream; }

  // Makes the written bytes the file: 0 on success, else the stream's error
  // (1 not opened, 4 write, sync or rename failed, or the target is no
  // regular file). The old file stays on any failure.
  uint32_t Commit();

  // The file that is replaced (symbolic links resolved); empty when the
  // location names none.
  const std::string& TargetPath() const noexcept { return m_target; }

 private:
  void Discard();

  std::string m_target;
  std::string m_temp_path;
  int m_descriptor = -1;
  std::unique_ptr<LBufForkStrm> m_stream;
};
