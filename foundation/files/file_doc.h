// The file of a document window: its default name, its current location and
// the memory of the folder last used for this kind of document.
// The folder memory is a callback: operation 0 asks for the remembered
// location (written into the argument), operation 1 gives one to remember.
// Without a file the window proposes the remembered location, or the
// documents folder with the default name (which is then remembered).
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/lstr.h"

class LDocFile {
 public:
  static constexpr uint32_t kRecall = 0;
  static constexpr uint32_t kRemember = 1;
  using FolderMemory = void (*)(void* context, uint32_t operation, LStr& location);

  // Keeps the memory in the LStr that `memory` points at.
  LDocFile(std::string_view default_name, LStr* memory);
  LDocFile(std::string_view default_name, void* context, FolderMemory callback);

  // The built-in memory: `context` is an LStr.
  static void KeepFolder(void* context, uint32_t operation, LStr& location);

  // Sets the current location; one with a file name is remembered.
  void SetSpec(const LStr& location);
  const LStr& Spec() const noexcept { return m_location; }
  // The current file name, or the default name without a file.
  std::string GetTitle() const;
  LStr GetDefaultLocation();
  LStr GetSaveSpec();
  LStr GetOpenSpec();

 private:
  LStr m_default_name;
  LStr m_location;
  void* m_context;
  FolderMemory m_callback;
};
