/*
 * Keeps one X/Y pad in a resizable window and remembers that window's content rectangle for the
 * life of the process. Handle stores the rectangle on the window's own place messages, and Open
 * reads it back to size the next window. Changes of the pad travel on to the parent.
 */
#include "equipment/motion/eq_pad_win.h"

#include "foundation/res/res_chain.h"
#include "platform/windows/window_style.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

namespace {

// One value shared by all pad windows. It starts empty, so Open's size test fails until a place
// has been stored.
CLRect& StoredPlace() noexcept {
  static CLRect place{};
  return place;
}

LWindowSpec PadWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowResizable, kWindowLevelNormal));
}

}  // namespace

CEqPadWin::CEqPadWin(LHandler* owner, LPane* parent)
    : LFrame(owner, parent, PadWinSpec()), m_pad(this, this) {
  m_texts.Open(LResKey(kWindowName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kWindowName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  SetBounds(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

std::unique_ptr<CEqPadWin> CEqPadWin::Open(LHandler* owner, LPane* parent) {
  // Read before the window is placed: placing it stores its new place.
  const CLRect stored = StoredPlace();
  auto window = std::make_unique<CEqPadWin>(owner, parent);
  if (stored.right > stored.left && stored.bottom > stored.top) {
    // The corner comes from the layout and the size from the store: corner (560, 120) with a
    // stored 400 by 300 gives {560, 120, 960, 420}.
    const CLRect laid_out = window->WindowContentRect();
    window->SetWindowContentRect({laid_out.left, laid_out.top,
                                  static_cast<int32_t>(laid_out.left + stored.Width()),
                                  static_cast<int32_t>(laid_out.top + stored.Height())});
  }
  return window;
}

CEqPadWin::~CEqPadWin() = default;

CLRect CEqPadWin::LastPlace() noexcept { return StoredPlace(); }

void CEqPadWin::ForgetLastPlaceForTesting() noexcept { StoredPlace() = {}; }

LMessage CEqPadWin::Handle(const LMessage& in) {
  if (in.Is(LWindowPlacer_Grow)) return LMessage::Empty();
  if (in.Is(CPadPane_Change) && in.Origin() == &m_pad) return LMessage::Retarget(in, Parent());
  // Place messages from other origins leave the store alone. The message still goes on to LFrame.
  if (in.Is(LWindow_Place) && Window() && in.Origin() == Window()) StoredPlace() = WindowContentRect();
  return LFrame::Handle(in);
}
