#include "ui/dialogs/dialog.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "foundation/runtime/main_loop.h"
#include "platform/windows/desktop.h"
#include "platform/windows/screens.h"
#include "ui/controls/std_button.h"
#include "ui/draw/color_spec.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

namespace {

constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kReturnKey = 13;
constexpr uint8_t kEscapeKey = 27;

constexpr uint32_t kFlashMs = 142;  // long enough to see the button go down

constexpr uint32_t kDialogBackground = 2;
constexpr int32_t kOpenerHeightShare = 3;  // a dialog's top sits a third of the leftover height down its opener
constexpr uint32_t kWindowBackground = 1;

}  // namespace

LDialog::LDialog(LHandler* owner, LPane* parent, const LWindowSpec& desc) : LFrame(owner, parent, desc) {
  if (Window()) {
    SetBackground(LColorSpec::FromIndex(desc.kind == LWindowSpec::kDialog ? kDialogBackground : kWindowBackground));
  }
}

LMessage LDialog::Handle(const LMessage& in) {
  if (in.Is(LKeyboard_Down)) {
    const LKeyState* keys = LKeyState::Instance();
    const uint8_t key = keys ? keys->Character() : 0;
    LPane* button = nullptr;
    if (key == kEnterKey || key == kReturnKey) {
      button = m_default;
    } else if (key == kEscapeKey) {
      button = m_cancel;
    }
    if (button && button->IsActive()) {
      FlashButton(button);
      return LMessage(LStdCtl_Selected, button, this);
    }
    if (key == kEnterKey || key == kReturnKey || key == kEscapeKey) return LMessage::Empty();
  } else if (in.Is(LWindow_Close) && Window() && in.Origin() == Window()) {
    if (LPane* button = m_cancel ? m_cancel : m_default) {
      if (button->IsEnabled()) return LMessage(LStdCtl_Selected, button, this);
      return LMessage::Empty();
    }
  } else if (in.Is(LStdCtl_Selected) && in.Origin()) {
    if (in.Origin() == m_default) return LMessage(LDialog_Default, this, this);
    if (in.Origin() == m_cancel) return LMessage(LDialog_Escape, this, this);
  }
  return LFrame::Handle(in);
}

void LDialog::SetDefaultButton(LPane* button) {
  if (auto* old = dynamic_cast<LStdButton*>(m_default)) old->SetDefault(false);
  m_default = button;
  if (auto* now = dynamic_cast<LStdButton*>(m_default)) now->SetDefault(true);
}

void LDialog::FlashButton(LPane* button) {
  auto* control = dynamic_cast<LStdCtl*>(button);
  if (!control) return;
  control->Highlight(true);
  UpdateNow();
  std::this_thread::sleep_for(std::chrono::milliseconds(kFlashMs));
  control->Highlight(false);
}

LModalDialog::LModalDialog(LHandler* owner, LPane* parent, const LWindowSpec& desc)
    : LDialog(owner, parent, desc), m_timer(this) {}

platform::NativeWindow* LModalDialog::Opener() const {
  const LWindow* own = Window();
  if (!own || !own->Native()) return nullptr;
  if (own->ParentWindow() && own->ParentWindow()->Native()) return own->ParentWindow()->Native();
  platform::Desktop& desktop = platform::SystemDesktop();
  platform::NativeWindow* key = desktop.KeyWindow();
  if (key && key != own->Native() && key->IsVisible()) return key;
  for (platform::NativeWindow* native : desktop.FrontToBack()) {
    if (native != own->Native() && native->IsVisible()) return native;
  }
  return nullptr;
}

void LModalDialog::PlaceOverOpener() {
  const platform::NativeWindow* opener = Opener();
  if (!opener) return;
  platform::NativeWindow& own = *Window()->Native();
  const platform::Rect around = opener->ContentRect();
  const platform::Rect mine = own.ContentRect();
  const int32_t width = mine.right - mine.left;
  const int32_t height = mine.bottom - mine.top;
  const int32_t left = around.left + ((around.right - around.left) - width) / 2;
  const int32_t top = around.top + std::max(0, ((around.bottom - around.top) - height) / kOpenerHeightShare);
  platform::PlaceWindowOnScreen(platform::SystemDesktop().Screens(), own, {left, top, left + width, top + height});
}

uint32_t LModalDialog::RunOnce(uint32_t timeout_ms) {
  if (Window() && !Window()->IsVisible()) {
    // The first time it shows, the dialog goes over the window it came from
    // (its layout only sizes it).
    if (!m_shown_once) PlaceOverOpener();
    m_shown_once = true;
    SelectWindow();
  }
  m_result = kResultRunning;
  m_timer.Start(std::min(timeout_ms, LTimer::kMaxDelayMs));
  LMessage(LHandler_Mode, this, Parent()).Send();
  m_timer.Stop();
  return m_result;
}

uint32_t LModalDialog::DoModal() {
  while (RunOnce(kNoTimeout) == kResultRunning) {
  }
  return m_result;
}

LMessage LModalDialog::Handle(const LMessage& in) {
  // Nothing below a modal dialog serves menu commands; Help goes on to the
  // owner.
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) bar->EnableCommand(LStdCmd_Help);
    return LMessage::Retarget(in, in.Origin());
  }
  if (in.Is(LMenuItem_Selected)) {
    auto* item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(LStdCmd_Help)) return LMessage::Retarget(in, Parent());
    return LMessage::Retarget(in, in.Origin());
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) return LMessage::Empty();
  if (in.Is(LHandler_Mode) && in.Origin() == this) {
    // Nobody up the chain runs modal steps: ask the main loop directly.
    if (CMainLoopBase* loop = CMainLoopBase::Current()) loop->RunModal(this);
    return LMessage::Empty();
  }
  if (in.Is(LDialog_Default) && in.Origin() == this) {
    m_result = kResultDefault;
    return LMessage::Empty();
  }
  if (in.Is(LDialog_Escape) && in.Origin() == this) {
    m_result = kResultEscape;
    return LMessage::Empty();
  }
  return LDialog::Handle(in);
}
