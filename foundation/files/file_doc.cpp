/*
 * Picks the location a document works with: its own once that names a file, otherwise one recalled
 * through the folder-memory callback, or the documents folder when nothing usable is recalled.
 * Setting a location that has a file name also feeds the memory, so a later lookup through it can
 * propose the same place. A null callback means nothing is recalled or remembered.
 */
#include "foundation/files/file_doc.h"

#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"

LDocFile::LDocFile(std::string_view default_name, LStr* memory)
    : LDocFile(default_name, memory, &LDocFile::KeepFolder) {}

LDocFile::LDocFile(std::string_view default_name, void* context, FolderMemory callback)
    : m_default_name(default_name), m_context(context), m_callback(callback) {}

void LDocFile::KeepFolder(void* context, FolderOp operation, LStr& location) {
  auto* memory = static_cast<LStr*>(context);
  if (!memory) return;
  if (operation == FolderOp::kRecall) {
    location = *memory;
  } else if (operation == FolderOp::kRemember) {
    *memory = location;
  }
}

void LDocFile::SetSpec(const LStr& location) {
  m_location = location;
  if (!GetPathFileName(location).empty() && m_callback) {
    // The callback takes a writable reference, so it gets a copy and cannot alter the caller's
    // location.
    LStr remembered = location;
    m_callback(m_context, FolderOp::kRemember, remembered);
  }
}

std::string LDocFile::GetTitle() const {
  std::string name = GetPathFileName(m_location);
  return name.empty() ? m_default_name.ToString() : name;
}

LStr LDocFile::GetDefaultLocation() {
  LStr remembered;
  if (m_callback) m_callback(m_context, FolderOp::kRecall, remembered);
  if (!GetPathFileName(remembered).empty()) return remembered;
  LStr proposed = JoinPath(StdFolder(LStdFolder::kDocuments), m_default_name.View());
  if (m_callback) {
    LStr given = proposed;
    m_callback(m_context, FolderOp::kRemember, given);
  }
  return proposed;
}

LStr LDocFile::GetSaveSpec() {
  if (!GetPathFileName(m_location).empty()) return m_location;
  LStr location = GetDefaultLocation();
  // A recalled location may end in another document's file name, so the default name, escaped as
  // URL text, takes its place.
  ResolveRelativePath(location, EscapeURLSegmentStr(m_default_name.View()));
  return location;
}

LStr LDocFile::GetOpenSpec() {
  if (!GetPathFileName(m_location).empty()) return m_location;
  return GetDefaultLocation();
}
