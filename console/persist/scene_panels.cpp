/*
 * Runs the open and save panels for scene files and turns the user's answer into a location and an
 * outcome. The file types and the check box label come from string list resources. An exchange
 * text is written here, while for the native document the caller gets only the location and does
 * the saving.
 */
#include "console/persist/scene_panels.h"

#include <string_view>

#include "console/persist/scene_file.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/str_list_res.h"
#include "ui/files/file_dialog.h"
#include "ui/files/file_type_list.h"

namespace {

CFileTypeList TypesFrom(const char* list_name) {
  LStrListResRef list;
  list.Open(LResKey(list_name), nullptr, kResTypeStrings);
  return CFileTypeList(list);
}

}  // namespace

void CConsoleExtra::Create(bool* merge, LOpenDialog& dialog) {
  LStrListResRef texts;
  texts.Open(LResKey(kConsoleExtraName), nullptr, kResTypeStrings);
  // The dialog gets the pointer itself, so the flag must live until the dialog has run.
  dialog.SetCheckBox(texts.GetString(0).View(), merge);
}

bool RunSceneOpenPanel(const LStr& default_location, bool& merge, LStr& chosen, platform::FilePanel* panel) {
  // Declared before the dialog, which is given its address, so that it is destroyed after it.
  const CFileTypeList types = TypesFrom(kSceneOpenTypes);
  LOpenDialog dialog;
  if (panel) dialog.SetPanel(panel);
  dialog.SetTypesAndSelectFirst(&types);
  dialog.SetDefaultPath(default_location);
  CConsoleExtra::Create(&merge, dialog);
  dialog.Run();
  // Accepting without a path counts as cancelling, and `chosen` keeps its old value.
  if (!dialog.WasAccepted() || dialog.GetPath().IsEmpty()) return false;
  chosen = dialog.GetPath();
  return true;
}

SceneSaveAs RunSceneSavePanel(const LStr& default_location, const CSceneSet& scenes, LStr& chosen,
                              platform::FilePanel* panel, const SSceneExportContext& exchange) {
  const CFileTypeList types = TypesFrom(kSceneSaveTypes);
  LSaveDialog dialog;
  if (panel) dialog.SetPanel(panel);
  dialog.SetTypes(&types);
  dialog.SelectTypeForName(kSceneDocumentExtension);
  dialog.SetDefaultPath(default_location);
  dialog.Run();
  if (!dialog.WasAccepted() || dialog.GetPath().IsEmpty()) return SceneSaveAs::kCancelled;
  // Set before the export runs, so it holds the new location even when that is cancelled or fails.
  chosen = dialog.GetPath();
  // The save type picks the form: the native document, or an exchange text.
  const std::string_view type = dialog.GetSaveType().extension.View();
  if (type.empty() || SceneFileFormOf(type) == SceneFileForm::kNative) return SceneSaveAs::kDocument;
  switch (SaveSceneExchangeFile(chosen, type, scenes, exchange)) {
    case SceneExport::kCancelled:
      return SceneSaveAs::kCancelled;
    case SceneExport::kFailed:
      return SceneSaveAs::kFailed;
    case SceneExport::kWritten:
      break;
  }
  return SceneSaveAs::kExported;
}
