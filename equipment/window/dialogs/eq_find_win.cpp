/*
 * Builds the find window from its string and layout resources and turns user input into calls of
 * the find callback. Both buttons and the text field report to the window as messages, which
 * Handle sorts by kind and origin; everything else goes on to the frame. The callback gets just a
 * direction, so the search text has to be fetched through Pattern.
 */
#include "equipment/window/dialogs/eq_find_win.h"

#include <utility>

#include "foundation/res/res_chain.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window.h"

namespace {

constexpr int32_t kFindPanelKind = 1;  // a titled, closable utility window
constexpr CLRect kFindFirstPlace{80, 80, 80 + 320, 80 + 64};
// Return, Enter and line feed in the field find forward.
constexpr uint8_t kFindReturnKey = 13;
constexpr uint8_t kFindEnterKey = 3;
constexpr uint8_t kFindLineFeed = 10;

}  // namespace

CEqFindWin::CEqFindWin(LHandler* owner, FindFn find)
    : LFrame(owner, nullptr, LWindowSpec(LWindowSpec::kAuxiliary, LPanelStyle(kFindPanelKind, 0))),
      m_find(std::move(find)),
      m_forward(this),
      m_backward(this),
      m_field(this, this) {
  m_texts.Open(LResKey(kEqFindWinName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kEqFindWinName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_forward.SetTitle(m_texts.GetString(1).View());
  m_backward.SetTitle(m_texts.GetString(2).View());
  SetBounds(kFindFirstPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CEqFindWin::~CEqFindWin() = default;

LMessage CEqFindWin::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && (in.Origin() == &m_forward || in.Origin() == &m_backward)) {
    // Without a callback the press is still consumed.
    if (m_find) m_find(in.Origin() == &m_forward ? 1 : -1);
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Down) && in.Origin() == &m_field) {
    const LKeyState* keys = LKeyState::Instance();
    // With no key state the key is 0, which matches none of the three, so the message falls
    // through to the frame.
    const uint8_t key = keys ? keys->Character() : 0;
    if (key == kFindReturnKey || key == kFindEnterKey || key == kFindLineFeed) {
      if (m_find) m_find(1);
      return LMessage::Empty();
    }
  }
  return LFrame::Handle(in);
}
