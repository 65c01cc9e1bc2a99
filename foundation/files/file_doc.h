// The file of a document window: its default name, its current location and
// the memory of the folder last used for this kind of document.
// The folder memory is a callback: kRecall asks for the remembered location
// (written into the argument), kRemember gives one to remember.
// Without a file the window proposes the remembered location, or the
// documents folder with the default name (which is then remembered).
// Main thread.
#pragma once

#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

class LDocFile {
 public:
  enum class FolderOp { kRecall, kRemember };
  using FolderMemory = void (*)(void* context, FolderOp operation, LStr& location);

  // Keeps the memory in the LStr that `memory` points at.
  LDocFile(std::string_view default_name, LStr* memory);
  LDocFile(std::string_view default_name, void* context, FolderMemory callback);

  // The built-in memory: `context` is an LStr.
  static void KeepFolder(void* context, FolderOp operation, LStr& location);

  // SetSpec, GetSaveSpec and GetOpenSpec keep the names the document windows
  // call them by; the file reference each takes or returns is a location (file: URL).

  // Sets the current location; one with a file name is remembered.
  void SetSpec(const LStr& location);
  const LStr& Location() const noexcept { return m_location; }
  // The current file name, or the default name without a file.
  std::string GetTitle() const;
  LStr GetDefaultLocation();
  // The current location when it names a file, else the default location with
  // the default name as its file name.
  LStr GetSaveSpec();
  // The current location when it names a file, else the default location.
  LStr GetOpenSpec();

 private:
  LStr m_default_name;
  LStr m_location;
  void* m_context;
  FolderMemory m_callback;
};
