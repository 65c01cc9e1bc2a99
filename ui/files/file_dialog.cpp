#include "ui/files/file_dialog.h"

#include <dirent.h>

#include <optional>

#include "foundation/files/location.h"
#include "foundation/runtime/main_loop.h"
#include "platform/panels/name_filter.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool CanList(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  closedir(dir);
  return true;
}

// The folder part of a path without its final "/" ("/" stays "/"), and the
// last segment.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    name = trimmed;
    return;
  }
  folder = slash == 0 ? "/" : trimmed.substr(0, slash);
  name = trimmed.substr(slash + 1);
}

std::string LastSegment(const std::string& path) {
  std::string folder;
  std::string name;
  SplitPath(path, folder, name);
  return name;
}

std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = LowerAscii(c);
  return extension;
}

}  // namespace

bool LFileType::Equals(const LFileType& other) const {
  if (any || other.any) return any && other.any;
  return type == other.type && creator == other.creator && SameIgnoringCase(extension.View(), other.extension.View());
}

// ---- LFileDialog ----

void LFileDialog::SetTypes(const CFileTypeList* types) {
  m_types = types;
  m_allowed_extensions.clear();
  if (!types) return;
  for (uint32_t i = 0; i < types->Count(); ++i) m_allowed_extensions.emplace_back(types->AllowedType(i).View());
}

void LFileDialog::SetTypesAndSelectFirst(const CFileTypeList* types) {
  SetTypes(types);
  if (!types || types->Count() == 0) return;
  SetSelectedType({false, types->NameAt(0), types->TypeAt(0), types->CreatorAt(0)});
}

int LFileDialog::FindTypeIndex(std::string_view extension) const {
  if (!m_types) return -1;
  for (uint32_t i = 0; i < m_types->Count(); ++i) {
    const LStr name = m_types->NameAt(i);
    if (name.View() == extension || name.View() == "*") return static_cast<int>(i);
  }
  return -1;
}

void LFileDialog::SelectTypeForName(std::string_view extension) {
  const int index = FindTypeIndex(extension);
  if (index < 0) return;
  const auto i = static_cast<uint32_t>(index);
  SetSelectedType({false, m_types->NameAt(i), m_types->TypeAt(i), m_types->CreatorAt(i)});
}

std::string LFileDialog::NearestFolder(const std::string& path, bool& own) {
  std::string folder;
  std::string name;
  SplitPath(path, folder, name);
  own = true;
  while (!folder.empty() && !CanList(folder)) {
    own = false;
    if (folder == "/") return {};
    const std::string inner = folder;
    SplitPath(inner, folder, name);
  }
  return folder;
}

void LFileDialog::SetDefaultPath(const LStr& location) {
  const std::optional<std::string> path = LocationToPath(location);
  if (!path || path->empty()) return;
  // A remembered folder: the panel opens in it, not in its parent.
  if (CanList(*path)) {
    m_directory = LocationFromPath(*path);
    return;
  }
  bool own = false;
  const std::string folder = NearestFolder(*path, own);
  if (folder.empty()) return;
  m_directory = LocationFromPath(folder);
  if (!own) return;
  m_default_file = location;
  SelectTypeForName(ExtensionOf(LastSegment(*path)));
}

void LFileDialog::ApplySelectedType(int index) {
  if (!m_types || index < 0 || static_cast<uint32_t>(index) >= m_types->Count()) return;
  const auto i = static_cast<uint32_t>(index);
  const LStr allowed = m_types->AllowedType(i);
  m_allowed_extensions.clear();
  if (allowed.View() != "*" && !allowed.IsEmpty()) m_allowed_extensions.emplace_back(allowed.View());
  SetSelectedType({false, m_types->NameAt(i), m_types->TypeAt(i), m_types->CreatorAt(i)});
}

std::string LFileDialog::DefaultFileName() const {
  const std::optional<std::string> path = LocationToPath(m_default_file);
  return path ? LastSegment(*path) : std::string();
}

platform::FilePanelRequest LFileDialog::PrepareRequest(platform::FilePanelKind kind) {
  platform::FilePanelRequest request;
  request.kind = kind;
  request.directory = LocationToPath(m_directory).value_or("");
  request.message = std::string(m_message.View());
  if (m_types && m_types->Count() > 0 && kind != platform::FilePanelKind::kFolder) {
    for (uint32_t i = 0; i < m_types->Count(); ++i) {
      request.name_filters.push_back(platform::NameFilter(m_types->TextAt(i).View(), m_types->AllowedType(i).View()));
    }
    const int index = m_selected_type.any ? -1 : FindTypeIndex(m_selected_type.extension.View());
    request.selected_filter = index < 0 ? 0 : index;
    ApplySelectedType(request.selected_filter);
    request.filter_changed = [this](int picked) { ApplySelectedType(picked); };
  }
  return request;
}

void LFileDialog::RunPanel(platform::FilePanelRequest& request) {
  platform::FilePanel& panel = m_panel ? *m_panel : platform::SystemFilePanel();
  // Stands for the panel on the modal stack: it contains no window or timer.
  LHandler panel_modal;
  CMainLoopBase* const loop = CMainLoopBase::Current();
  const bool pushed = loop && loop->PushHandler(&panel_modal);
  const platform::FilePanelAnswer answer = panel.Run(request);
  if (pushed) loop->PopHandler();
  if (answer.selected_filter >= 0) ApplySelectedType(answer.selected_filter);
  m_accepted = answer.accepted;
  m_path = LStr();
  if (m_accepted && !answer.path.empty() && answer.path.front() == '/') m_path = LocationFromPath(answer.path);
}

// ---- LOpenDialog ----

void LOpenDialog::Run(uint32_t /*options*/) {
  platform::FilePanelRequest request = PrepareRequest(platform::FilePanelKind::kOpen);
  request.file_name = DefaultFileName();
  request.check_box_text = m_check_box_text;
  request.check_box = m_check_box;
  RunPanel(request);
}

// ---- LSaveDialog ----

void LSaveDialog::SetDefaultPath(const LStr& location) {
  const std::optional<std::string> path = LocationToPath(location);
  if (!path || path->empty()) return;
  if (CanList(*path)) {
    SetDirectory(LocationFromPath(*path));
    return;
  }
  bool own = false;
  const std::string folder = NearestFolder(*path, own);
  if (!folder.empty()) SetDirectory(LocationFromPath(folder));
  m_file_name = LastSegment(*path);
}

void LSaveDialog::SetSelectedType(const LFileType& type) {
  LFileDialog::SetSelectedType(type);
  m_save_type = type;
}

void LSaveDialog::Run() {
  platform::FilePanelRequest request = PrepareRequest(platform::FilePanelKind::kSave);
  request.file_name = m_file_name.IsEmpty() ? DefaultFileName() : std::string(m_file_name.View());
  RunPanel(request);
}

// ---- LFolderDialog ----

void LFolderDialog::Run() {
  platform::FilePanelRequest request = PrepareRequest(platform::FilePanelKind::kFolder);
  RunPanel(request);
}
