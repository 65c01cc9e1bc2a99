// quorvane-shot's console dialog scenes, each laid out from the
// application's resources:
//   csledit     the channel edit dialog over channels 10 to 14, copying to
//               channel 510
//   autoapply   the automatic-apply dialog for channel 12 and three more,
//               new level 255, old level 128, the fourth range on
//   cslinputs   the input-assignment dialog with the master on slot 1
//   backtime    the back-time dialog at 3.0 seconds
//   scenenum    the go-to-scene dialog holding 12.5
//   scenetimes  the new scenes' times dialog with an up fade of 2.5 and a
//               wait of 10
//   sceneextra  the merge question with both boxes
//   highlight   the running-scene colour dialog at the default colour
// Header only. Main thread, inside a QApplication.
#pragma once

#include <memory>
#include <string_view>

#include "console/dialogs/auto_apply_dlg.h"
#include "console/dialogs/back_time_dlg.h"
#include "console/dialogs/channel_edit_dlg.h"
#include "console/dialogs/highlight_color_dlg.h"
#include "console/dialogs/input_assign_dlg.h"
#include "console/dialogs/scene_extra_dlg.h"
#include "console/dialogs/scene_number_dlg.h"
#include "console/dialogs/scene_times_dlg.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "tests/support/offscreen/window_grab.h"

namespace console_dialogs_scene {

inline bool IsScene(std::string_view scene) {
  return scene == "csledit" || scene == "autoapply" || scene == "cslinputs" || scene == "backtime" ||
         scene == "scenenum" || scene == "scenetimes" || scene == "sceneextra" || scene == "highlight";
}

inline int Grab(std::string_view scene, const char* out) {
  AddAppResourceSources(DefaultResChain());
  LHandler owner;
  CAppSettings settings;
  std::unique_ptr<LModalDialog> dialog;
  if (scene == "csledit") {
    auto edit = std::make_unique<CChannelEditDlg>(&owner, nullptr);
    edit->SetChannels(9, 13);
    edit->SetEdit({SChannelEdit::kCopy, 128, 510});
    dialog = std::move(edit);
  } else if (scene == "autoapply") {
    auto apply = std::make_unique<CAutoApplyDlg>(&owner, nullptr);
    apply->SetChannel(12, 3);
    apply->SetNewLevel(255);
    apply->SetOldLevel(128);
    apply->SetRange(3);
    dialog = std::move(apply);
  } else if (scene == "cslinputs") {
    auto inputs = std::make_unique<CInputAssignDlg>(&owner, nullptr);
    SInputAssign assign;
    assign.inputs.master = 1;
    inputs->SetAssign(assign);
    dialog = std::move(inputs);
  } else if (scene == "backtime") {
    auto back = std::make_unique<CBackTimeDlg>(&owner, nullptr);
    back->SetSeconds(3.0f);
    dialog = std::move(back);
  } else if (scene == "scenenum") {
    auto number = std::make_unique<CSceneNumberDlg>(&owner, nullptr);
    number->SetNumber("12.5");
    dialog = std::move(number);
  } else if (scene == "scenetimes") {
    settings.SetString("scninifu", "2.5");
    settings.SetString("scniniwt", "10");
    auto times = std::make_unique<CSceneTimesDlg>(&owner, nullptr);
    times->Load(settings);
    dialog = std::move(times);
  } else if (scene == "sceneextra") {
    auto extra = std::make_unique<CSceneExtraDlg>(&owner, nullptr);
    extra->ShowBoxes(true, true);
    dialog = std::move(extra);
  } else {
    dialog = std::make_unique<CHighlightColorDlg>(&owner, nullptr, settings);
  }
  return window_grab::Save(window_grab::Grab(*dialog), out);
}

}  // namespace console_dialogs_scene
