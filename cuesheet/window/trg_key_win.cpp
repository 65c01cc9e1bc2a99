/*
 * Connects the key assigner in this window with one cue list at a time. ShowFor hands the assigner
 * to the list, Handle turns its assign message into AssignKey on that list, and Hide or the
 * destructor takes it back. The list is borrowed and must stay alive while attached.
 */
#include "cuesheet/window/trg_key_win.h"

#include "cuesheet/lists/cue_list.h"
#include "foundation/res/res_chain.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr int32_t kKeyWindowStyle = 3;  // titled, closable, fixed size
constexpr int32_t kBesideGap = 4;         // between the cue sheet and the window first shown right of it

}  // namespace

CTrgKeyWin::CTrgKeyWin(LHandler* owner, LPane* parent)
    : LDialog(owner, parent, LWindowSpec(LWindowSpec::kAuxiliary, LWindowStyle(kKeyWindowStyle))),
      m_assigner(this) {
  LStrListResRef texts;
  texts.Open(LResKey(kTrgKeyAsnrName), nullptr, kResTypeStrings);
  SetTitle(texts.GetString(0).View());
  m_layout.Open(LResKey(kTrgKeyWinLayout), nullptr, kResTypeLayout);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CTrgKeyWin::~CTrgKeyWin() {
  // The list was given a pointer to m_assigner, which is about to be destroyed, so it has to be
  // cleared first.
  if (m_list) m_list->SetKeyAssigner(nullptr);
}

void CTrgKeyWin::ShowFor(CCsCueList& list) {
  if (m_list && m_list != &list) m_list->SetKeyAssigner(nullptr);
  m_list = &list;
  m_list->SetKeyAssigner(&m_assigner);
  // First shown right of the cue sheet, or wherever it covers no window.
  LWindow* const sheet = list.NativeWindow();
  // Applies only until the window has been placed. With the sheet's right edge at 800, the content
  // starts at 804.
  if (!m_placed && sheet && Window()) {
    const CLRect content = WindowContentRect();
    const CLRect beside = sheet->GetFrameRectGlobal();
    const int32_t left = beside.right + kBesideGap;
    SetWindowContentRect({left, beside.top, left + static_cast<int32_t>(content.Width()),
                          beside.top + static_cast<int32_t>(content.Height())});
  }
  SelectWindowPlaced(*this, m_placed);
}

void CTrgKeyWin::Hide() {
  if (m_list) m_list->SetKeyAssigner(nullptr);
  m_list = nullptr;
  HideWindow();
}

LMessage CTrgKeyWin::Handle(const LMessage& in) {
  if (in.Is(CTrgKeyAsnr_Assign) && in.Origin() == &m_assigner) {
    if (m_list) m_list->AssignKey(m_assigner.KeyText().View());
    return LMessage::Empty();
  }
  if (in.Is(LWindow_Close) && Window() && in.Origin() == Window()) {
    // Closing only hides: the message is consumed before LDialog sees it, so ShowFor can show the
    // same window again.
    Hide();
    return LMessage::Empty();
  }
  return LDialog::Handle(in);
}
