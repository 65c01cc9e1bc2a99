#include "ui/panes/ui_root_handler.h"

#include "foundation/runtime/main_loop.h"
#include "foundation/runtime/mouse_state.h"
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
  if (in.Is(LHandler_Destructing)) {
    LMouseState* mouse = LMouseState::Instance();
    if (mouse && mouse->Capture() == in.Origin()) mouse->SetCapture(nullptr);
  }
  return CAppRootHandler::Handle(in);
}
