#include "cuesheet/window/trg_key_win.h"

#include "cuesheet/lists/cue_list.h"
#include "foundation/res/res_chain.h"

namespace {

constexpr int32_t kKeyWindowStyle = 3;  // titled, closable, fixed size

}  // namespace

CTrgKeyWin::CTrgKeyWin(LHandler* owner, LPane* parent)
    : LDialog(owner, parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kKeyWindowStyle))),
      m_assigner(this) {
  LStrListResRef texts;
  texts.Open(LResKey(kTrgKeyAsnrName), nullptr, kResTypeStrings);
  SetTitle(texts.GetString(0).View());
  m_layout.Open(LResKey(kTrgKeyWinLayout), nullptr, kResTypeLayout);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CTrgKeyWin::~CTrgKeyWin() {
  if (m_list) m_list->SetKeyAssigner(nullptr);
}

void CTrgKeyWin::ShowFor(CCsCueList& list) {
  if (m_list && m_list != &list) m_list->SetKeyAssigner(nullptr);
  m_list = &list;
  m_list->SetKeyAssigner(&m_assigner);
  ShowWindow();
  SelectWindow();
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
    Hide();
    return LMessage::Empty();
  }
  return LDialog::Handle(in);
}
