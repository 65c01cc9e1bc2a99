#include "ui/panes/ui_root_handler.h"

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"
#include "ui/panes/pane.h"

LMessage CUIRootHandler::Handle(const LMessage& in) {
  if (in.Is(LPane_ReqFocus)) {
    if (auto* pane = dynamic_cast<LPane*>(in.Origin())) pane->ChangeState(LPaneState::kFocus);
    return LMessage::Empty();
  }
  if (in.Is(LPane_ReqCapture)) {
    if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->SetCapture(in.Origin());
    return LMessage::Empty();
  }
  if (in.Is(LKeyboard_Down)) {
    if (auto* keys = dynamic_cast<LKeyState*>(in.Origin())) {
      const uint32_t character = keys->Character();
      if (PerformMenuKey(IsMenuDeleteKey(character) ? character : keys->CharIgnoringModifiers(), keys->Modifiers())) {
        return LMessage::Empty();
      }
    }
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) bar->EnableCommand(LStdCmd_Quit);
  }
  if (in.Is(LMenuItem_Selected)) {
    auto* item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(LStdCmd_Quit)) {
      if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->RequestQuit();
      return LMessage::Empty();
    }
  }
  if (in.Is(LHandler_Destructing)) {
    LMouseState* mouse = LMouseState::Instance();
    if (mouse && mouse->Capture() == in.Origin()) mouse->SetCapture(nullptr);
  }
  return CAppRootHandler::Handle(in);
}
