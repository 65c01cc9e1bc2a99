/*
 * Lets panes answer a drag: a companion object turns drop messages into state codes for its owner,
 * and a pane class does the same work itself and shows a highlight band. Both remember their
 * window at construction, so that the one registered for drags is also the one unregistered at the
 * end. Both hold the LDrop from the enter message until a leave and pass the owner's choice of
 * effect on to it.
 */
#include "ui/dnd/drop_target.h"

#include "foundation/graphics/color_cache.h"
#include "ui/draw/draw_context.h"
#include "ui/windows/window.h"

namespace {

constexpr uint32_t kHighlightColor = 4;  // the standard colour of drop highlights

LDrop* DropOf(const LMessage& message) { return dynamic_cast<LDrop*>(message.Origin()); }

// While a dialog is open only its own panes take drops.
bool DialogBlocks(LPane& pane) {
  LWindow* const dialog = LWindow::FindByKind(LWindowSpec::kDialog);
  return dialog && dialog != pane.NativeWindow();
}

}  // namespace

CLRegion LDropHighlight(const CLRect& rect, int32_t style) {
  CLRegion band = CLRegion::Create(rect);
  CLRect inner = rect;
  // Style 2 gives 6 pixels, so a 20 by 20 rectangle keeps an 8 by 8 hole; one 12 pixels wide or
  // less has no inside left and is filled whole.
  const int32_t width = 4 * style - 2;
  inner.Inset(width, width);
  if (!inner.IsEmpty()) band.Subtract(inner);
  return band;
}

void DrawDropHighlight(LDrawContext& context, const CLRect& rect, int32_t style) {
  const LHandle<LColor> color = LColor::FromIndex(kHighlightColor);
  context.FillRegion(LDropHighlight(rect, style), color.Get(), 0);
}

LDropTarget::LDropTarget(LPane* pane) : m_pane(pane) {
  m_window = pane ? pane->NativeWindow() : nullptr;
  LDropRegistry::Register(m_window);
}

LDropTarget::~LDropTarget() {
  // Forget has to come before Unregister, since unregistering the window's last target gives up
  // its LDrop.
  if (LDrop* drop = LDropRegistry::Find(m_window)) drop->Forget(m_pane);
  LDropRegistry::Unregister(m_window);
}

int32_t LDropTarget::Decode(const LMessage& message) {
  LDrop* const drop = DropOf(message);
  if (!drop) return kDropStateNone;
  if (message.Is(LDrop_Sense)) {
    drop->SetTarget(m_pane);
    return kDropStateSense;
  }
  if (message.Is(LDrop_Enter)) {
    m_drag = drop;
    return kDropStateEnter;
  }
  if (!m_drag) return kDropStateNone;
  if (message.Is(LDrop_Drag)) return kDropStateDrag;
  if (message.Is(LDrop_Leave)) {
    m_drag = nullptr;
    return kDropStateLeave;
  }
  // The drag stays held here, so the caller can still read it through Drag() and change the answer
  // with SetEffect.
  if (message.Is(LDrop_Drop)) return kDropStateDrop;
  return kDropStateNone;
}

void LDropTarget::SetEffect(int32_t code) {
  if (m_drag) m_drag->SetOperation(code);
}

LDropPane::LDropPane(LHandler* owner, LPane* parent, uint8_t highlight_style)
    : LPane(owner, parent), m_highlight_style(highlight_style) {
  m_window = NativeWindow();
  LDropRegistry::Register(m_window);
}

LDropPane::~LDropPane() {
  SetHighlight(false);
  if (LDrop* drop = LDropRegistry::Find(m_window)) drop->Forget(this);
  LDropRegistry::Unregister(m_window);
}

// Leaves the highlight alone; Handle brings it up to date once the owner's handler for an enter or
// a drag has returned.
void LDropPane::SetDropEffect(int32_t code) {
  if (!m_drag) return;
  m_drop_effect = code;
  m_drag->SetOperation(code);
}

LMessage LDropPane::Handle(const LMessage& in) {
  LDrop* const drop = DropOf(in);
  // A pane that is hidden or disabled while a drag is over it must still
  // hear that the drag left it.
  if (!drop || (!IsEnabled() && !in.Is(LDrop_Leave))) return LPane::Handle(in);
  if (in.Is(LDrop_Sense)) {
    if (!DialogBlocks(*this)) drop->SetTarget(this);
    return LMessage::Empty();
  }
  if (in.Is(LDrop_Enter)) {
    m_drop_effect = kDropNone;
    // Must be set before the owner is told, as SetDropEffect ignores calls while no drag is held.
    m_drag = drop;
    LMessage(LDropPane_Enter, this, Parent()).Send();
    SetHighlight(m_drop_effect != kDropNone);
    return LMessage::Empty();
  }
  if (in.Is(LDrop_Drag)) {
    if (m_drag) {
      LMessage(LDropPane_Drag, this, Parent()).Send();
      // The operation is back at 0 with each move the platform reports, so the effect chosen
      // earlier is given again even when the owner left it alone.
      m_drag->SetOperation(m_drop_effect);
      SetHighlight(m_drop_effect != kDropNone);
    }
    return LMessage::Empty();
  }
  if (in.Is(LDrop_Leave)) {
    // Cleared before the message goes on: the owner hearing the leave finds Drag() null and the
    // effect 0.
    m_drop_effect = kDropNone;
    m_drag = nullptr;
    SetHighlight(false);
    return LMessage(LDropPane_Leave, this, Parent());
  }
  if (in.Is(LDrop_Drop)) {
    SetHighlight(false);
    if (m_drop_effect == kDropNone || !m_drag) return LMessage::Empty();
    // The owner hears the drop with DropEffect() already 0 but Drag() still set; the operation
    // stored in the LDrop is not touched.
    m_drop_effect = kDropNone;
    return LMessage(LDropPane_Drop, this, Parent());
  }
  return LPane::Handle(in);
}

void LDropPane::StateChanged(LPaneState state) {
  LPane::StateChanged(state);
  if (state == LPaneState::kHide || state == LPaneState::kNotShown || state == LPaneState::kPlaced) LeaveDrag();
}

void LDropPane::FrameChanged(const CLRect& old_frame) {
  LPane::FrameChanged(old_frame);
  LeaveDrag();
}

bool LDropPane::NeedsDraw(const CLRegion& region) const { return m_highlighted && LPane::NeedsDraw(region); }

void LDropPane::Draw(LDrawContext& context) {
  if (m_highlighted) DrawDropHighlight(context, Frame(), m_highlight_style);
}

void LDropPane::SetHighlight(bool on) {
  // Each move over the pane asks for a state again; only a change repaints.
  if (on == m_highlighted) return;
  m_highlighted = on;
  const CLRegion band = LDropHighlight(Frame(), m_highlight_style);
  InvalRect(band, band);
  UpdateNow();
}

// Does something only when this pane is the target; "LDrop_Leave" then arrives in Handle, which
// hides the highlight and tells the owner.
void LDropPane::LeaveDrag() {
  if (LDrop* drop = LDropRegistry::Find(m_window)) drop->Leave(this);
}
