#include "sequencing/patchbay_views/patch_para_frame.h"

#include <algorithm>

#include "foundation/res/str_list_res.h"
#include "engine/modules/flow_chart_win.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

CPatchParaFrame::CPatchParaFrame(LPane* owner, CPatchSet& set)
    : LFrame(owner, owner),
      m_set(set),
      m_para(set),
      m_scroll(this, this, LScrollFrame::kHorizontalBar | LScrollFrame::kVerticalBar, false),
      m_inputs(&m_scroll, &m_scroll, m_para),
      m_outputs(&m_scroll, &m_scroll, m_para) {
  m_scroll.SetTopHeader(&m_inputs);
  m_scroll.SetContent(&m_outputs);
  AlignColumns();
  m_set.AddListener(this, &SetChanged);
  LStrListResRef layout;
  layout.Open(kPatchParaFrameLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CPatchParaFrame::~CPatchParaFrame() { m_set.RemoveListener(this, &SetChanged); }

void CPatchParaFrame::SetLayoutValues(int32_t tlst, int32_t lext) {
  m_tlst = tlst;
  m_lext = lext;
  Relayout();
}

void CPatchParaFrame::SetShowNames(bool names) {
  m_outputs.SetShowNames(names);
  AlignColumns();
}

CLPoint CPatchParaFrame::TextBaselines() {
  const int32_t input_top = m_scroll.Frame().top + m_inputs.Frame().top;
  const int32_t output_top = m_scroll.Frame().top + m_outputs.Frame().top;
  return {input_top + m_inputs.TextBaseline(), output_top + m_outputs.TextBaseline()};
}

void CPatchParaFrame::SyncNow() {
  m_sync_pending = false;
  m_para.Sync();
}

bool CPatchParaFrame::CanCreate() const { return m_inputs.HasSelectionOrFocus() || m_outputs.HasSelectionOrFocus(); }

bool CPatchParaFrame::Create() {
  std::optional<CPatchParaSet::Place> place;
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

void CPatchParaFrame::AlignColumns() {
  const int32_t width = std::max(m_inputs.PrefWidth(0), m_outputs.PrefWidth(0));
  m_inputs.SetCellSize(width, m_inputs.PrefHeight(0));
  m_outputs.SetCellSize(width, m_outputs.PrefHeight(0));
}

void CPatchParaFrame::SetChanged(void* context, uint32_t kind, uint32_t /*index*/) {
  if (kind == CPatchSet::kNameChanged || kind == CPatchSet::kHighlightChanged) return;
  auto& self = *static_cast<CPatchParaFrame*>(context);
  if (self.m_sync_pending) return;
  self.m_sync_pending = true;
  self.Defer();
}

void CPatchParaFrame::SetEngineVars(LLayoutScript& engine) {
  LFrame::SetEngineVars(engine);
  engine.SetVar("tlst", m_tlst);
  engine.SetVar("lext", m_lext);
}

LMessage CPatchParaFrame::Handle(const LMessage& in) {
  if (in.Is(LPane_Deferred) && in.Origin() == this && m_sync_pending) SyncNow();
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin()); bar && CanCreate()) {
      bar->EnableCommand(CAppCmd_Create, m_para.LabelText(CPatchParaSet::kLabelAddOutput).View());
    }
    return LFrame::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && item->HasCommand(CAppCmd_Create) && Create()) return LMessage::Empty();
    return LFrame::Handle(in);
  }
  if (in.Is(LPane_Pref) && in.Origin() != this) AlignColumns();
  return LFrame::Handle(in);
}
