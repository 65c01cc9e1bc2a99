/*
 * Runs a menu from a button and passes the chosen item on to the parent as a message. Handle sends
 * mouse clicks to Click, which holds the pressed look for as long as PopupMenuAt runs and replies
 * only when an item was chosen. The label's style object does double duty: the size methods
 * measure it, and Draw gives it a colour and a rectangle just before painting it.
 */
#include "ui/buttons/drop_down_cmd_btn.h"

#include "foundation/graphics/image.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/draw/picture.h"
#include "ui/menus/context_menu.h"
#include "ui/menus/menu.h"
#include "ui/windows/window.h"

namespace {

// The shared arrow picture, loaded by the first button.
const LImage& ArrowImage() {
  // A function-local static is initialised once, so later calls return the same picture; the
  // constructor's call makes the load happen before any layout or drawing.
  static const LHandle<LImage> image = [] {
    LHandle<LImage> loaded;
    LImage::SetChecked(loaded, new LPngImage(CDropDownCmdBtn::kImageName));
    return loaded;
  }();
  return *image;
}

}  // namespace

CDropDownCmdBtn::CDropDownCmdBtn(LHandler* owner, LPane* parent) : LPane(owner, parent) {
  ArrowImage();
  m_label.SetFont(LFont(platform::FontKind::kSystem));
  m_label.SetAlignment(platform::TextAlign::kCenter);
  m_label.SetMode(platform::TextLayoutMode::kHanging);
}

void CDropDownCmdBtn::SetMenu(LMenu* menu) {
  m_menu = menu;
  // A null menu clears the pointer but keeps the last title.
  if (menu) SetTitle(menu->Title().View());
}

void CDropDownCmdBtn::SetTitle(std::string_view title) {
  // An unchanged text stops here, which avoids a needless repaint and layout request.
  if (!m_label.SetText(title)) return;
  InvalFrame();
  LMessage(LPane_Pref, this, Parent()).Send();
}

LMessage CDropDownCmdBtn::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse && in.Is(LMouse_Click)) return Click();
  if (in.Is(LMenuItem_Selected) && in.Receiver() == this) return LMessage::Empty();
  return LPane::Handle(in);
}

void CDropDownCmdBtn::StateChanged(LPaneState state) {
  LPane::StateChanged(state);
  const bool activation = state == LPaneState::kActivate || state == LPaneState::kDeactivate;
  const bool enabling = state == LPaneState::kEnable || state == LPaneState::kDisable;
  // The active look needs both flags, so a change of one shows only while the other is set.
  if ((activation && HasFlags(kEnabled)) || (enabling && HasFlags(kActive))) InvalFrame();
}

int32_t CDropDownCmdBtn::PrefWidth(int32_t hint) {
  if (hint == -11) return 8;
  if (hint == -13) {
    // Measures on a copy, so the button's own label keeps its text.
    LTextStyle m = m_label;
    m.SetText("M");
    return m.GetWidth();
  }
  return m_label.GetWidth() + ArrowImage().Width() + 16;
}

int32_t CDropDownCmdBtn::PrefHeight(int32_t hint) {
  if (hint == -10 || hint == -12) return m_label.BaselineOffset();
  const int32_t height = m_label.GetHeight();
  // Label heights of 12, 13, 15 and 16 give 17, 20, 20 and 22.
  if (height < 13) return 17;
  if (height <= 15) return 20;
  return height + 6;
}

void CDropDownCmdBtn::Draw(LDrawContext& context) {
  const CLRect frame = Frame();
  const bool active = HasFlags(kEnabled | kActive);
  context.DrawPopupButton(frame, m_pressed ? 2 : active ? 1 : 0);
  // The order differs from the button picture above: there pressed wins over inactive, here
  // inactive wins over pressed.
  const uint32_t color = !active ? 8 : m_pressed ? 7 : 6;
  m_label.SetColor(LColorSpec::FromIndex(color));
  const int32_t height = m_label.GetHeight();
  const int32_t top = Saturate32(frame.top + (frame.Height() - height) / 2);
  m_label.SetRect({frame.left, top, Saturate32(int64_t{frame.right} - kArrowRoom), Saturate32(int64_t{top} + height)});
  m_label.Draw(context);
}

LMessage CDropDownCmdBtn::Click() {
  if (!m_menu) return LMessage::Empty();
  SetPressed(true);
  // Paints the pressed look now, because PopupMenuAt returns only with the outcome of the menu.
  UpdateNow();
  CLPoint corner = OriginIn(nullptr);
  if (LWindow* window = NativeWindow()) {
    const CLRect content = window->GetContentRectGlobal();
    corner = {Saturate32(int64_t{corner.x} + content.left), Saturate32(int64_t{corner.y} + content.top)};
  }
  // Moves from the top to the bottom edge: an origin y of 30, a content top of 100 and a height of
  // 20 give 150.
  corner.y = Saturate32(int64_t{corner.y} + Frame().Height());
  LMenuItem* chosen = PopupMenuAt(this, m_menu, true, corner);
  SetPressed(false);
  if (!chosen) return LMessage::Empty();
  return LMessage(LMenuItem_Selected, chosen, Parent());
}

void CDropDownCmdBtn::SetPressed(bool pressed) {
  if (pressed == m_pressed) return;
  m_pressed = pressed;
  InvalFrame();
}

void CDropDownCmdBtn::InvalFrame() {
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}
