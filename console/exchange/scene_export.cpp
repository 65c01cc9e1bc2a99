/*
 * Makes one exchange text from the scenes in memory and then saves it. The file type picks the
 * writer; for a cue file the options dialog runs first, and its answer together with the console's
 * modes becomes the writer's options. The patch is fetched only for the USITT form, before its
 * writer runs. A Cancel, or an error in making the text, ends the work before the target file is
 * touched.
 */
#include "console/exchange/scene_export.h"

#include <string>

#include "console/dialogs/jascii_opt_dlg.h"
#include "console/exchange/cms_text.h"
#include "console/exchange/scene_table.h"
#include "console/persist/console_prefs.h"
#include "engine/modules/module_win.h"
#include "engine/modules/patch_conv_req.h"
#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/prefs/app_settings.h"

namespace {

// Only `type` is folded to lower case, and only its letters A-Z, so `name` must be given in lower
// case.
bool TypeIs(std::string_view type, std::string_view name) {
  if (type.size() != name.size()) return false;
  for (size_t i = 0; i < type.size(); ++i) {
    const char a = type[i] >= 'A' && type[i] <= 'Z' ? static_cast<char>(type[i] - 'A' + 'a') : type[i];
    if (a != name[i]) return false;
  }
  return true;
}

// Runs the options dialog and stores what it holds on OK.
bool AskAsciiOptions(const SSceneExportContext& context, SAsciiSettings& settings, bool& percent) {
  if (context.settings) settings = SAsciiSettings::Load(*context.settings);
  // The percent choice is kept with the console's last settings, not in SAsciiSettings, so it is
  // loaded and stored apart, even without context.settings.
  percent = ConsoleLastSettings().ascii_percent;
  CJAsciiOptDlg dialog(context.handler, context.parent);
  dialog.Load(settings, percent, context.modes.separate_fade != 0);
  // Cancel leaves before either store below, so the remembered options stay as they were.
  if (!dialog.Run()) return false;
  settings = dialog.Settings();
  percent = dialog.Percent();
  if (context.settings) settings.Store(*context.settings);
  ConsoleLastSettings().ascii_percent = percent;
  return true;
}

}  // namespace

SceneFileForm SceneFileFormOf(std::string_view type) {
  if (TypeIs(type, "dms")) return SceneFileForm::kNative;
  if (TypeIs(type, "cms")) return SceneFileForm::kCms;
  if (TypeIs(type, "csv")) return SceneFileForm::kCsv;
  return SceneFileForm::kAscii;
}

CAsciiExportOptions MakeAsciiExportOptions(const SAsciiSettings& settings, const SConsoleExportModes& modes,
                                           bool percent) {
  CAsciiExportOptions options;
  options.common_fade = modes.simple;
  options.percent = percent;
  options.links = modes.link;
  options.waits = modes.use_wait;
  options.single_time = modes.separate_fade == 2;
  options.manual_fade = settings.manual_fade;
  // With separate fades off the limit is 0, whatever settings.parts holds.
  options.parts_limit = modes.separate_fade != 0 ? settings.parts : 0;
  options.separator = settings.separator;
  options.cue_kind = settings.cue_kind;
  options.page = settings.page;
  return options;
}

uint32_t SaveExchangeText(const LStr& location, std::string_view text) {
  LFileSave save(location);
  save.Stream().WriteText(text);
  return save.Commit();
}

SceneExport SaveSceneExchangeFile(const LStr& location, std::string_view type, const CSceneSet& set,
                                  const SSceneExportContext& context) {
  LSizedTextStream<256> text;
  switch (SceneFileFormOf(type)) {
    case SceneFileForm::kNative:
      return SceneExport::kCancelled;
    case SceneFileForm::kCms:
      WriteSceneSetCsv(text, set, GetPathFileName(location));
      break;
    case SceneFileForm::kCsv:
      WriteConsoleCsv(text, set);
      break;
    case SceneFileForm::kAscii: {
      SAsciiSettings settings;
      bool percent = false;
      if (!AskAsciiOptions(context, settings, percent)) return SceneExport::kCancelled;
      CAsciiExportOptions options = MakeAsciiExportOptions(settings, context.modes, percent);
      if (!settings.usitt) {
        WriteJAscii(text, set, options);
        break;
      }
      // Must outlive WriteUAscii, since the options hold a pointer to it.
      CPatchConvReq patch;
      patch.requester = dynamic_cast<CModule*>(context.handler);
      patch.mode = CPatchConvReq::kGet;
      // Has to come before WriteUAscii, so that the answer is in `patch` when the text is written.
      // Without a handler both the requester and the target are null.
      SendPatchConvReq(patch, context.handler ? context.handler->Parent() : nullptr);
      options.patch = &patch;
      WriteUAscii(text, set, options);
      break;
    }
  }
  // A text that met an error while being made is not saved even in part; it is reported as a
  // failed write.
  const uint32_t error = text.Error() != 0 ? LStrm::kWriteFailed : SaveExchangeText(location, text.View());
  return error == 0 ? SceneExport::kWritten : SceneExport::kFailed;
}
