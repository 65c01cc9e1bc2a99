/*
 * Builds the shared strip of time controls and keeps the visible ones in step with the sync
 * pop-up. UpdateVisibility derives everything from the pop-up's selection, so it must run after
 * each change of it: at construction, in SetSyncSource and when the user picks an item.
 */
#include "cuesheet/timecode/tc_ctl_frame.h"

#include <algorithm>

#include "ui/draw/font.h"

namespace {

// String list items.
constexpr uint32_t kLoopToText = 0;
constexpr uint32_t kOffsetLabelText = 1;
constexpr uint32_t kLoopLabelText = 2;
constexpr uint32_t kFirstLoopModeText = 3;
// Follows the three loop mode texts at 3 to 5; a further loop mode would run into the sync texts.
// Sync item 4 reads text 6 + 4 = 10.
constexpr uint32_t kFirstSyncText = 6;

LStrListResRef OpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

}  // namespace

CTcCtlFrame::CTcCtlFrame(LPane* parent)
    : CLayoutFrame(parent, OpenList(kTcCtlFrameName, kResTypeLayout), true),
      m_texts(OpenList(kTcCtlFrameName, kResTypeStrings)),
      m_position(this, this, kTimeRate, false),
      m_sync(this),
      m_offset_label(this, this),
      m_offset(this, this, kTimeRate, true),
      m_loop_label(this, this),
      m_loop_mode(this),
      m_loop_start(this, this, kTimeRate, false),
      m_loop_to(this, this),
      m_loop_end(this, this, kTimeRate, false) {
  for (int32_t item = 0; item < kSyncItems; ++item) {
    m_sync.AddItem(m_texts.GetString(kFirstSyncText + static_cast<uint32_t>(item)).View());
  }
  for (int32_t item = 0; item < kLoopModes; ++item) {
    m_loop_mode.AddItem(m_texts.GetString(kFirstLoopModeText + static_cast<uint32_t>(item)).View());
  }
  // Selected before UpdateVisibility runs below, so the frame starts with the loop controls
  // showing.
  m_sync.Select(kSyncInternal);
  m_loop_mode.Select(0);
  for (LTextPane* label : {&m_offset_label, &m_loop_label, &m_loop_to}) {
    label->SetFont(LFont(platform::FontKind::kSmallSystem));
  }
  m_offset_label.SetText(m_texts.GetString(kOffsetLabelText).View());
  m_loop_label.SetText(m_texts.GetString(kLoopLabelText).View());
  m_loop_to.SetText(m_texts.GetString(kLoopToText).View());
  UpdateVisibility();
}

CTcCtlFrame::~CTcCtlFrame() = default;

void CTcCtlFrame::SetSyncSource(int32_t index) {
  // An index outside the items is held to the nearest end: 7 selects item 4 and -1 selects item 0.
  m_sync.Select(std::clamp(index, kSyncInternal, kSyncItems - 1));
  UpdateVisibility();
}

void CTcCtlFrame::UpdateVisibility() {
  const bool external = IsExternal();
  // The two states are opposites, so one group shows at a time. The position and the sync pop-up
  // are in neither and stay as they are.
  const LPaneState offset_state = external ? LPaneState::kShow : LPaneState::kHide;
  const LPaneState loop_state = external ? LPaneState::kHide : LPaneState::kShow;
  for (LPane* pane : std::initializer_list<LPane*>{&m_offset_label, &m_offset}) pane->ChangeState(offset_state);
  for (LPane* pane : std::initializer_list<LPane*>{&m_loop_label, &m_loop_mode, &m_loop_start, &m_loop_to, &m_loop_end}) {
    pane->ChangeState(loop_state);
  }
}

LMessage CTcCtlFrame::Handle(const LMessage& in) {
  // A held click or a drag reaches the owner once, fixed, at the release.
  if (in.Is(CNumVol_Move) && (in.Origin() == &m_position || in.Origin() == &m_offset ||
                              in.Origin() == &m_loop_start || in.Origin() == &m_loop_end)) {
    return LMessage::Empty();
  }
  // No return here: the controls are switched first, then the message goes on to the base class so
  // the owner still hears it.
  if (in.Is(LPopupList_Changed) && in.Origin() == &m_sync) UpdateVisibility();
  return CLayoutFrame::Handle(in);
}
