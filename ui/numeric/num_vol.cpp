#include "ui/numeric/num_vol.h"

#include <string>

#include "foundation/runtime/mouse_state.h"
#include "platform/input/cursor.h"
#include "platform/input/key_repeat.h"
#include "ui/panes/key_state.h"

CNumVol::CNumVol(LHandler* owner, LPane* parent, uint32_t precision, uint32_t options)
    : LNumEdit(owner, parent, precision != 0 ? kDecimals : 0, options), CNumVolModel(precision) {}

CNumVol::~CNumVol() = default;

LStr CNumVol::NumText() { return LStr(GetText()); }

void CNumVol::SetNumText(std::string_view text) { SetText(text); }

void CNumVol::Refresh() { SelectAll(); }

int32_t CNumVol::TextLeftMargin() { return PrefWidth(-11); }

int32_t CNumVol::TextWidth() { return MeasureText().x; }

void CNumVol::PrecisionChanged() { SetKind(TakesDecimals() ? kDecimals : 0); }

LMessage CNumVol::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse && !IsLocked() && !IsDisplayOnly()) {
    const LMousePoint where = mouse->Location();
    const CLPoint point = GlobalToLocal({where.x, where.y});
    if (in.Is(LMouse_Click)) return Click(point);
    if (in.Is(LMouse_Move)) return MouseMoved(point);
    if (in.Is(LMouse_Release)) {
      m_repeat.reset();
      return Moved() ? Reply(CNumVol_Fix) : LMessage::Empty();
    }
    if (in.Is(LMouse_Cursor)) {
      platform::SetCursorShape(platform::CursorShape::kArrow);
      return LMessage::Empty();
    }
    if (in.Is(LMouse_Wheel) && HasFlags(kFocused | kKeyWindow)) return Wheel(*mouse, point);
  }
  if (m_repeat && in.Origin() == m_repeat.get() && in.Is(LTimer_Expire)) return RepeatExpired();
  LKeyState* keys = LKeyState::Instance();
  if (keys && in.Origin() == keys && in.Is(LKeyboard_Down)) {
    const int32_t result = KeyStep();
    if (result == kKeyChanged) return Reply(CNumVol_Fix);
    if (result == kKeyConsumed) return LMessage::Empty();
  }
  if (in.Origin() == this && in.Is(CNumVol_Move)) {
    ClearMoved();
    return Reply(CNumVol_Fix);
  }
  if (in.Origin() == this && in.Is(LNumEdit_Enter)) {
    CommitEntry();
    Reply(CNumVol_Fix).Send();
    // Then as any numeric field: a focused one hands Return on to the dialog.
  }
  return LNumEdit::Handle(in);
}

LMessage CNumVol::Click(CLPoint point) {
  BeginGesture(point);
  m_repeat = std::make_unique<LTimer>(this);
  m_repeat->Start(platform::KeyRepeatDelayMs());
  RequestCapture();
  if (!HasFlags(kFocused | kKeyWindow)) {
    Activate();
    Refresh();
    return LMessage::Empty();
  }
  return StepInDirection() ? Reply(CNumVol_Move) : LMessage::Empty();
}

LMessage CNumVol::RepeatExpired() {
  if (Direction() == 0 || !StepInDirection()) return LMessage::Empty();  // the repeat ends
  m_repeat->Start(platform::KeyRepeatIntervalMs());
  return Reply(CNumVol_Move);
}

LMessage CNumVol::MouseMoved(CLPoint point) {
  const DragOutcome outcome = Drag(point);
  if (outcome == DragOutcome::kInDeadZone) return LMessage::Empty();
  m_repeat.reset();
  return outcome == DragOutcome::kChanged ? Reply(CNumVol_Move) : LMessage::Empty();
}

LMessage CNumVol::Wheel(LMouseState& mouse, CLPoint point) {
  const int32_t ticks = mouse.WheelStepY(1, kWheelTickPixels);
  return WheelBy(ticks, point) ? Reply(CNumVol_Fix) : LMessage::Empty();
}

// Monitoring control.

void CMonitorNumVol::BeginMonitor() {
  m_monitoring = true;
  m_saved_text = GetText();
  m_saved_font = TextFont();
  ChangeState(LPaneState::kUnfocus);
}

void CMonitorNumVol::EndMonitor() {
  m_monitoring = false;
  SetTextStyle(m_saved_font);
  SetText(m_saved_text);
}

void CMonitorNumVol::StateChanged(LPaneState state) {
  if (state == LPaneState::kFocus && m_monitoring) {
    EndMonitor();
    LMessage(CMonitorNumVol_ExitMonitor, this, Parent()).Send();
  }
  CNumVol::StateChanged(state);
}

void CMonitorNumVol::Unfocused() {
  if (m_monitoring) {
    ClearPending();
    return;
  }
  CNumVol::Unfocused();
}
