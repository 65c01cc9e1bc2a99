// The open, save and folder dialogs every document uses to choose a file.
// A caller loads the document's type list (file_type_list.h), builds the
// dialog, gives it the list and the last used location, runs it and reads
// the chosen location and type:
//   CFileTypeList types(...FFLT...); LOpenDialog dialog;
//   dialog.SetTypes(&types); dialog.SetDefaultPath(last);
//   dialog.Run(0); if (dialog.WasAccepted()) Open(dialog.GetPath());
// The panel offers one name filter per type (platform/panels/name_filter.h). The
// type selected before the run (index 0 when none matches) is the filter the
// panel starts with; a filter the user picks becomes the selected type and
// the only extension the panel allows, a type of "*" allowing any file.
// A default path that names a folder is where the panel opens (no file is
// proposed from it); any other is walked up to its nearest folder that can
// be listed: the panel opens there, and only when that is the path's own
// folder is the path also the file the panel starts on. Locations go to and come from the
// panel as POSIX paths (LocationToPath / LocationFromPath); a chosen path
// that is no location gives the empty location.
// The panel comes from platform::SystemFilePanel() unless a caller (a test)
// gives another with SetPanel. The panel runs a modal loop of its own; while
// it is up it stands on the main loop's modal stack (CMainLoopBase::
// PushHandler), as a modal dialog's step does: whoever asks whether something
// modal is up (a stop signal) hears so, and timers a modal holds stay held.
// Main thread only; a dialog is built, run once and destroyed by its caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/lstr.h"
#include "platform/panels/file_panel.h"
#include "ui/files/file_type_list.h"

// A file type: either any file, or an extension with its type and creator
// codes.
struct LFileType {
  bool any = true;
  LStr extension;
  uint32_t type = 0;
  uint32_t creator = 0;

  // Two any-types are equal; an any-type equals no specific type; specific
  // types are equal when the extensions match ignoring case and both codes
  // are equal.
  bool Equals(const LFileType& other) const;
};

class LFileDialog {
 public:
  LFileDialog() = default;
  virtual ~LFileDialog() = default;
  LFileDialog(const LFileDialog&) = delete;
  LFileDialog& operator=(const LFileDialog&) = delete;

  // The list is kept, not owned; it must outlive the dialog. The allowed
  // extensions become those of every type (null: none, no restriction).
  void SetTypes(const CFileTypeList* types);
  // SetTypes, then the first type becomes the selected one.
  void SetTypesAndSelectFirst(const CFileTypeList* types);
  // The first type whose extension is `extension` or "*"; -1 when none.
  int FindTypeIndex(std::string_view extension) const;
  void SelectTypeForName(std::string_view extension);
  // Walks `location` up to its nearest existing folder (see above) and
  // selects the type of its extension (in lower case).
  virtual void SetDefaultPath(const LStr& location);
  void SetDirectory(const LStr& location) { m_directory = location; }
  void SetMessage(const LStr& message) { m_message = message; }

  const LFileType& GetSelectedType() const noexcept { return m_selected_type; }
  virtual void SetSelectedType(const LFileType& type) { m_selected_type = type; }
  // The type `index` of the list becomes the selected type and its extension
  // the only one allowed ("*": any file). An index outside the list does
  // nothing.
  void ApplySelectedType(int index);

  bool WasAccepted() const noexcept { return m_accepted; }
  // The chosen location; empty when cancelled or when the path is none.
  const LStr& GetPath() const noexcept { return m_path; }

  // What the dialog shows now.
  const LStr& Directory() const noexcept { return m_directory; }
  const LStr& DefaultFile() const noexcept { return m_default_file; }
  const std::vector<std::string>& AllowedExtensions() const noexcept { return m_allowed_extensions; }

  // The panel the dialog runs; null returns to the system's.
  void SetPanel(platform::FilePanel* panel) noexcept { m_panel = panel; }

 protected:
  // The nearest folder that can be listed of `path`'s folder; `own` tells
  // whether that is the path's own folder.
  static std::string NearestFolder(const std::string& path, bool& own);
  // Fills the parts of a request every dialog shares and selects the
  // starting filter.
  platform::FilePanelRequest PrepareRequest(platform::FilePanelKind kind);
  void RunPanel(platform::FilePanelRequest& request);
  std::string DefaultFileName() const;

  LFileType m_selected_type;

 private:
  LStr m_directory;     // location
  LStr m_default_file;  // location
  LStr m_message;
  const CFileTypeList* m_types = nullptr;
  std::vector<std::string> m_allowed_extensions;
  platform::FilePanel* m_panel = nullptr;
  LStr m_path;
  bool m_accepted = false;
};

class LOpenDialog : public LFileDialog {
 public:
  // An accessory check box with the panel: `checked` (the caller's, which
  // must outlive the run) gives its first state and takes its last.
  void SetCheckBox(std::string_view text, bool* checked) {
    m_check_box_text = std::string(text);
    m_check_box = checked;
  }

  // Runs an open panel for one existing file. No option is defined yet.
  void Run(uint32_t options = 0);

 private:
  std::string m_check_box_text;
  bool* m_check_box = nullptr;
};

class LSaveDialog : public LFileDialog {
 public:
  // The walk of LFileDialog; the last segment becomes the proposed name
  // (also when its folder is gone).
  void SetDefaultPath(const LStr& location) override;
  void SetSelectedType(const LFileType& type) override;
  const LFileType& GetSaveType() const noexcept { return m_save_type; }
  const LStr& ProposedName() const noexcept { return m_file_name; }
  void SetProposedName(const LStr& name) { m_file_name = name; }

  // Runs a save panel proposing the name given, else the default file's.
  void Run();

 private:
  LFileType m_save_type;
  LStr m_file_name;
};

class LFolderDialog : public LFileDialog {
 public:
  // Runs a panel that chooses one existing folder.
  void Run();
};
