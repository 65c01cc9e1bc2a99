/*
 * Keeps a list of sequences in a scrolling window and switches the document between sequences and
 * its main list as the window comes and goes. Messages from the list and the menus arrive in
 * Handle, which passes the work on to the list; StateChanged alone tells the document which kind
 * of list to work on. The window's place is read at the end of the constructor and written by
 * SavePlace, which the destructor also calls.
 */
#include "cuesheet/window/cue_seq_win.h"

#include <array>

#include "cuesheet/model/cue_sheet_doc.h"
#include "engine/modules/flow_chart_win.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "platform/windows/window_style.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "ui/windows/window.h"

namespace {

constexpr uint32_t kCreateTitle = 1;

LWindowSpec SequencesWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kAuxiliary,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowResizable, kWindowLevelNormal));
}

// Null when there are no application settings; both users then leave the place alone.
LRec* NamedValues() {
  CAppSettings* settings = CAppSettings::Instance();
  return settings ? settings->NamedValues() : nullptr;
}

}  // namespace

CCsSeqWin::CCsSeqWin(LHandler* owner, LPane* parent, CCueSheetDoc& doc, LHandler* undo_source)
    : LFrame(owner, parent, SequencesWinSpec()),
      m_doc(doc),
      m_scroll(this, this, LScrollFrame::kVerticalBar, false),
      m_list(&m_scroll, doc, undo_source) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_scroll.SetContent(&m_list);
  SetBounds(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  if (LRec* values = NamedValues()) {
    const std::array<int32_t, 4> place = LParamList::GetPlace(values, kPlaceKey);
    // Comes after the default bounds and the layout, so a stored place wins. An empty or reversed
    // rectangle, such as left 0 and right 0 when nothing was stored, keeps the default.
    if (place[0] < place[2] && place[1] < place[3]) SetWindowContentRect({place[0], place[1], place[2], place[3]});
  }
}

CCsSeqWin::~CCsSeqWin() { SavePlace(); }

void CCsSeqWin::SavePlace() const {
  LRec* values = NamedValues();
  const CLRect place = WindowContentRect();
  // An empty content rectangle is not stored, so the last good place stays.
  if (!values || place.left >= place.right || place.top >= place.bottom) return;
  LParamList::SetPlace(values, kPlaceKey, {place.left, place.top, place.right, place.bottom});
}

void CCsSeqWin::StateChanged(LPaneState state) {
  // The base goes first. States other than these two leave the document's list as it is.
  LFrame::StateChanged(state);
  if (state == LPaneState::kShown) m_doc.SetSequencesOn(true);
  if (state == LPaneState::kNotShown) m_doc.SetSequencesOn(false);
}

LMessage CCsSeqWin::Handle(const LMessage& in) {
  if (in.Is(LListPane_Clicked) && in.Origin() == &m_list) {
    const CLPoint cell = m_list.ClickedCell();
    // A click below the last row has no cell and keeps the current sequence.
    if (cell.y >= 0) m_list.MakeCurrent(static_cast<uint32_t>(cell.y));
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      bar->EnableCommand(CAppCmd_Create, m_texts.GetString(kCreateTitle).View());
      m_list.ReadyEditMenus(*bar);
    }
    // The base still adds its own commands to the same menu bar.
    return LFrame::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    if (item && item->HasCommand(CAppCmd_Create)) {
      m_list.CreateSequence();
      return LMessage::Empty();
    }
    // An edit command the list does not take falls through to the base.
    if (item && m_list.DoEditCommand(*item)) return LMessage::Empty();
  }
  return LFrame::Handle(in);
}
