#include "engine/modules/module_doc_steps.h"

#include <utility>

#include "engine/modules/module_win.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"

namespace module_doc {

namespace {

// The panel's types from their string list, and where it starts: the file,
// else the remembered folder, else the user's documents folder (as the cue
// sheet's panels), never the folder the program happened to start in.
void Prepare(LFileDialog& dialog, const CFileTypeList& types, const LStr& doc_file, const LStr& folder) {
  dialog.SetTypesAndSelectFirst(&types);
  dialog.SetDefaultPath(PanelStart(doc_file, folder));
}

CFileTypeList TypesOf(const LResKey& key) {
  LStrListResRef strings;
  strings.Open(key, nullptr, kResTypeStrings);
  return CFileTypeList(strings);
}

}  // namespace

LStr PanelStart(const LStr& doc_file, const LStr& folder) {
  if (!doc_file.IsEmpty()) return doc_file;
  return folder.IsEmpty() ? StdFolder(LStdFolder::kDocuments) : folder;
}

std::string TitleName(const LStr& location) {
  std::string name = GetPathFileName(location);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

bool IsUntitled(const LStr& doc_file) { return doc_file.IsEmpty() || GetPathFileName(doc_file).empty(); }

LStr ChooseToOpen(const LResKey& types, const LStr& doc_file, const LStr& folder) {
  const CFileTypeList list = TypesOf(types);
  LOpenDialog dialog;
  Prepare(dialog, list, doc_file, folder);
  dialog.Run(0);
  return dialog.WasAccepted() ? dialog.GetPath() : LStr();
}

LStr ChooseToSave(const LResKey& types, const LStr& doc_file, const LStr& folder, std::string_view untitled) {
  const CFileTypeList list = TypesOf(types);
  LSaveDialog dialog;
  Prepare(dialog, list, doc_file, folder);
  if (doc_file.IsEmpty()) dialog.SetProposedName(LStr(untitled));
  dialog.Run();
  return dialog.WasAccepted() ? dialog.GetPath() : LStr();
}

void ShowMessage(CModuleWin& window, std::string_view text) {
  CSimpleMessageDialog dialog(&window, &window, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
  dialog.Run(text, 0, false);
}

}  // namespace module_doc

// ---- The document commands ------------------------------------------------------------

namespace {

// The folder the kind's panels last used; none for a kind that keeps none.
LStr KindFolder(const SModuleDocKind& kind) { return kind.folder ? *kind.folder : LStr(); }

}  // namespace

CModuleDocSteps::CModuleDocSteps(CModuleWin& window, const SModuleDocKind& kind, Modified modified, Reader reader,
                                 Writer writer)
    : m_window(window),
      m_kind(kind),
      m_modified(std::move(modified)),
      m_reader(std::move(reader)),
      m_writer(std::move(writer)) {}

std::string CModuleDocSteps::Title() const {
  std::string name = GetPathFileName(m_file);
  return name.empty() ? std::string(m_kind.untitled) : name;
}

void CModuleDocSteps::SetFile(const LStr& location) {
  m_file = location;
  m_window.SetDocName(m_kind.title == CModuleDocTitle::kWithoutExtension ? module_doc::TitleName(location)
                                                                         : GetPathFileName(location));
  RememberFolderOf(location);
  if (file_taken) file_taken();
}

void CModuleDocSteps::RememberFolderOf(const LStr& location) {
  if (!m_kind.folder || location.IsEmpty()) return;
  LStr folder;
  if (m_kind.remembers_file) {
    *m_kind.folder = location;
  } else if (NormalizeRelativePath(location, folder)) {
    *m_kind.folder = folder;
  }
}

void CModuleDocSteps::TellOpenFailed(const LStr& location) {
  Tell(FileOpenErrorText(location, m_kind.size_limit, refusal ? refusal() : m_read_refusal));
}

void CModuleDocSteps::TellWriteFailed(const LStr& location) { Tell(FileSaveErrorText(location)); }

void CModuleDocSteps::Tell(std::string_view text) {
  if (tell) return tell(text);
  module_doc::ShowMessage(m_window, text);
}

void CModuleDocSteps::OpenFailed(const LStr& location) {
  if (open_failed) {
    open_failed(location);
  } else {
    TellOpenFailed(location);
  }
}

LStr CModuleDocSteps::PanelStart() const {
  return module_doc::PanelStart(m_file, KindFolder(m_kind));
}

bool CModuleDocSteps::AskToGoOn(uint32_t question) {
  if (!m_modified || !m_modified()) return true;
  const uint32_t answer = m_window.AskSaveChanges(Title(), question);
  if (answer == CSaveChangesDialog::kAnswerSave) return Save();
  return answer == CSaveChangesDialog::kAnswerDontSave;
}

CModuleDocRead CModuleDocSteps::Read(const LStr& location) {
  LReadFaults faults;
  const CModuleDocRead read = m_reader ? m_reader(location) : CModuleDocRead::kNotRead;
  // Steps recorded on the document given up must not replay over the one
  // read: Undo and Redo start empty.
  if (read != CModuleDocRead::kNotRead) CUndoStrm::ClearHistory(&m_window);
  if (read == CModuleDocRead::kDocument) SetFile(location);
  // A reader that takes what comes before a fault: the user learns that the
  // document is not whole before saving over the file.
  if (read != CModuleDocRead::kNotRead && faults.HasDamage()) Tell(FilePartReadText(location, faults.DamageOffset()));
  // A refused file that the chunk reader found damaged says where; other
  // refusals keep the reason that cannot tell another kind from damage.
  m_read_refusal = read == CModuleDocRead::kNotRead ? faults.Refusal(LReadRefusal{}) : LReadRefusal{};
  return read;
}

bool CModuleDocSteps::Open() {
  if (!AskToGoOn(CSaveChangesDialog::kQuestionSave)) return false;
  const LStr chosen = choose_to_open ? choose_to_open(PanelStart())
                                     : module_doc::ChooseToOpen(LResKey(m_kind.open_types), m_file,
                                                                KindFolder(m_kind));
  return !chosen.IsEmpty() && ReadOrTell(chosen);
}

bool CModuleDocSteps::ReadOrTell(const LStr& location) {
  if (Read(location) != CModuleDocRead::kNotRead) return true;
  OpenFailed(location);
  return false;
}

bool CModuleDocSteps::Save() {
  if (IsUntitled() || !m_writer) return SaveAs();
  if (m_writer(m_file)) return true;
  // Told with the file's name, then another place may be chosen.
  TellWriteFailed(m_file);
  return SaveAs();
}

bool CModuleDocSteps::SaveAs() {
  const LStr chosen = choose_to_save ? choose_to_save(PanelStart())
                                     : module_doc::ChooseToSave(LResKey(m_kind.save_types), m_file,
                                                                KindFolder(m_kind),
                                                                m_kind.untitled);
  return !chosen.IsEmpty() && SaveTo(chosen);
}

bool CModuleDocSteps::SaveTo(const LStr& location) {
  if (!m_writer || !m_writer(location)) {
    TellWriteFailed(location);
    return false;
  }
  SetFile(location);
  return true;
}

bool CModuleDocSteps::TakeHandedFile(const LStr& location) {
  return AskToGoOn(CSaveChangesDialog::kQuestionSave) && ReadOrTell(location);
}
