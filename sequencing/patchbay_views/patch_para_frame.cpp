/*
 * Keeps an input list and an output grid in step with one patch set. A change reported to
 * SetChanged marks a sync as pending and defers it; the deferred message reaches Handle, SyncNow
 * updates the parallel set, and the two lists, which listen to that set, adjust their columns and
 * rows. Menu commands and the arrow keys a list hands up also arrive in Handle. Create must sync
 * before it moves the focus, because the new cell has to exist first.
 */
#include "sequencing/patchbay_views/patch_para_frame.h"

#include <algorithm>

#include "foundation/res/str_list_res.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/key_state.h"

namespace {

constexpr char kParaCreateCommand[] = "CAppCmd_Create";

}  // namespace

// Member order matters: the lists refer to the parallel set and the scroll frame, so both are
// built first and, with destruction in reverse, are still there when the lists remove their
// listeners.
CPatchParaFrame::CPatchParaFrame(LPane* parent, CPatchSet& set, LHandler* editor)
    : CPatchViewFrame(parent, set, editor),
      m_para(set),
      m_scroll(this, this, LScrollFrame::kHorizontalBar | LScrollFrame::kVerticalBar, false),
      m_inputs(&m_scroll, &m_scroll, m_para, editor),
      m_outputs(&m_scroll, &m_scroll, m_para, editor) {
  m_scroll.SetTopHeader(&m_inputs);
  m_scroll.SetContent(&m_outputs);
  AlignColumns();
  Set().AddListener(this, &SetChanged);
  LStrListResRef layout;
  layout.Open(kPatchParaFrameLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CPatchParaFrame::~CPatchParaFrame() { Set().RemoveListener(this, &SetChanged); }

std::unique_ptr<CPatchViewFrame> CPatchParaFrame::Make(LPane* parent, CPatchSet& set, LHandler* editor) {
  return std::make_unique<CPatchParaFrame>(parent, set, editor);
}

void CPatchParaFrame::SetListPlace(int32_t tlst, int32_t lext) {
  if (tlst == m_tlst && lext == m_lext) return;
  m_tlst = tlst;
  m_lext = lext;
  Relayout();
}

void CPatchParaFrame::SetShowNames(bool names) {
  // Names change the width the grid asks for, so the columns are aligned again.
  m_outputs.SetShowNames(names);
  AlignColumns();
}

CLPoint CPatchParaFrame::TextBaselines() {
  const int32_t input_top = m_scroll.Frame().top + m_inputs.Frame().top;
  const int32_t output_top = m_scroll.Frame().top + m_outputs.Frame().top;
  return {input_top + m_inputs.TextBaseline(), output_top + m_outputs.TextBaseline()};
}

// Measuring a cell's field is not const in the pane interface.
int32_t CPatchParaFrame::InputBaseline() const { return const_cast<CPatchParaFrame*>(this)->TextBaselines().x; }

int32_t CPatchParaFrame::OutputBaseline() const { return const_cast<CPatchParaFrame*>(this)->TextBaselines().y; }

bool CPatchParaFrame::SortOutputs() {
  m_para.SortOutputs(Editor() ? Editor() : this);
  return true;
}

void CPatchParaFrame::SyncNow() {
  // Cleared before the sync, so a change reported while it runs would defer another pass. A
  // deferred message still under way after a direct call finds the flag down and does nothing.
  m_sync_pending = false;
  m_para.Sync();
}

bool CPatchParaFrame::CanCreate() const { return m_inputs.HasSelectionOrFocus() || m_outputs.HasSelectionOrFocus(); }

bool CPatchParaFrame::Create() {
  std::optional<CPatchParaSet::Place> place;
  // The input list wins when both have a selection or focus cell; if its Create yields no place,
  // the grid is not tried.
  if (m_inputs.HasSelectionOrFocus()) {
    place = m_inputs.Create();
  } else if (m_outputs.HasSelectionOrFocus()) {
    place = m_outputs.Create();
  }
  if (!place) return false;
  SyncNow();
  m_outputs.FocusCellAt({static_cast<int32_t>(place->row), static_cast<int32_t>(place->k)});
  return true;
}

bool CPatchParaFrame::MoveFocusBetweenLists(const LMessage& in) {
  const auto* keys = dynamic_cast<const LKeyState*>(in.Origin());
  if (!keys) return false;
  const LKeyNavigation arrow = keys->Navigation();
  CLPoint focus;
  if (arrow == LKeyNavigation::kDown && m_inputs.GetFocusCell(focus)) {
    // The column is checked against the grid before RowAt reads it. Returning true takes the key
    // although nothing moves.
    if (focus.x >= m_outputs.Columns() || m_outputs.Rows() == 0 ||
        m_para.RowAt(static_cast<uint32_t>(focus.x)).outputs.empty()) {
      return true;  // a row without outputs: the focus stays
    }
    m_outputs.RequestFocus();
    m_outputs.FocusCellAt({focus.x, 0});
    return true;
  }
  const bool leaves_grid =
      arrow == LKeyNavigation::kLeft || arrow == LKeyNavigation::kRight || arrow == LKeyNavigation::kUp;
  if (leaves_grid && m_outputs.GetFocusCell(focus) && focus.x < m_inputs.Columns()) {
    m_inputs.RequestFocus();
    m_inputs.FocusCellAt({focus.x, 0});
    return true;
  }
  return false;
}

void CPatchParaFrame::AlignColumns() {
  // With preferred widths of 60 and 90 both lists get 90; each keeps its own height.
  const int32_t width = std::max(m_inputs.PrefWidth(0), m_outputs.PrefWidth(0));
  m_inputs.SetCellSize(width, m_inputs.PrefHeight(0));
  m_outputs.SetCellSize(width, m_outputs.PrefHeight(0));
}

void CPatchParaFrame::SetChanged(void* context, uint32_t kind, uint32_t /*index*/) {
  if (kind == CPatchSet::kNameChanged || kind == CPatchSet::kHighlightChanged) return;
  auto& self = *static_cast<CPatchParaFrame*>(context);
  // One flag covers a burst: three edits before the deferred message call Defer once.
  if (self.m_sync_pending) return;
  self.m_sync_pending = true;
  self.Defer();
}

void CPatchParaFrame::SetEngineVars(LLayoutScript& engine) {
  CPatchViewFrame::SetEngineVars(engine);
  engine.SetVar("tlst", m_tlst);
  engine.SetVar("lext", m_lext);
}

LMessage CPatchParaFrame::Handle(const LMessage& in) {
  if (in.Is(LPane_Deferred) && in.Origin() == this && m_sync_pending) SyncNow();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && CanCreate()) {
      bar->EnableCommand(kParaCreateCommand, m_para.LabelText(CPatchParaSet::kLabelAddOutput).View());
    }
    return CPatchViewFrame::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && item->HasCommand(kParaCreateCommand) && Create()) return LMessage::Empty();
    return CPatchViewFrame::Handle(in);
  }
  if (in.Is(LKeyboard_Down) && MoveFocusBetweenLists(in)) return LMessage::Empty();
  // The frame's own preference message is left out; one from another pane may mean that a cell now
  // wants a different width.
  if (in.Is(LPane_Pref) && in.Origin() != this) AlignColumns();
  return CPatchViewFrame::Handle(in);
}
