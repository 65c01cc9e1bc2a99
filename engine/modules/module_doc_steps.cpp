#include "engine/modules/module_doc_steps.h"

#include "engine/modules/module_win.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/res/str_list_res.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"

namespace module_doc {

namespace {

// The panel's types from their string list, and where it starts: the file,
// else the remembered folder, else the user's documents folder (as the cue
// sheet's panels), never the folder the program happened to start in.
void Prepare(LFileDialog& dialog, const CFileTypeList& types, const LStr& doc_file, const LStr& folder) {
  dialog.SetTypesAndSelectFirst(&types);
  const LStr& start = !doc_file.IsEmpty() ? doc_file : folder;
  dialog.SetDefaultPath(start.IsEmpty() ? StdFolder(LStdFolder::kDocuments) : start);
}

CFileTypeList TypesOf(const LResKey& key) {
  LStrListResRef strings;
  strings.Open(key, nullptr, kResTypeStrings);
  return CFileTypeList(strings);
}

}  // namespace

std::string TitleName(const LStr& location) {
  std::string name = GetPathFileName(location);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void TakeFile(CModuleWin& window, LStr& doc_file, LStr& folder, const LStr& location) {
  doc_file = location;
  window.SetDocName(TitleName(location));
  LStr taken;
  if (!location.IsEmpty() && NormalizeRelativePath(location, taken)) folder = taken;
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
