/*
 * Keeps a row of text and separator items: owns them, lays them out along x and tracks which one
 * is selected. Calls that place or re-measure an item set its frame, then Arrange cuts each
 * visible item off where the next begins. A mouse click first reaches the text item, which reports
 * it to the header; the header selects the item and tells its parent, or returns the click for the
 * item to pass on as a plain one. m_selected indexes m_items, or is -1 for none.
 */
#include "ui/headers/header_frame.h"

#include <algorithm>

#include "foundation/runtime/mouse_state.h"
#include "ui/draw/draw_context.h"
#include "ui/panes/separator_pane.h"

namespace {

// Selected text on the selection fill.
LHandle<LColorSpec> HighlightText() { return LColorSpec::FromIndex(1); }

// Any value other than centre or right counts as left.
platform::TextAlign ToTextAlign(uint32_t alignment) noexcept {
  if (alignment == kHeaderAlignCenter) return platform::TextAlign::kCenter;
  if (alignment == kHeaderAlignRight) return platform::TextAlign::kRight;
  return platform::TextAlign::kLeft;
}

uint32_t FromTextAlign(platform::TextAlign align) noexcept {
  if (align == platform::TextAlign::kCenter) return kHeaderAlignCenter;
  if (align == platform::TextAlign::kRight) return kHeaderAlignRight;
  return kHeaderAlignLeft;
}

// Every rectangle a header sets is at least 1 x 1.
CLRect AtLeastOnePixel(CLRect rect) noexcept {
  // Left and top stay put and only the far edge moves, so 10..4 becomes 10..11.
  if (rect.right <= rect.left) rect.right = rect.left + 1;
  if (rect.bottom <= rect.top) rect.bottom = rect.top + 1;
  return rect;
}

}  // namespace

// ---- Response text

CRespText::CRespText(LHandler* owner, LPane* parent, uint8_t style) : LTextPane(owner, parent), m_style(style) {
  ChangeState(LPaneState::kNoClickThrough);
}

void CRespText::SetSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  SetColor(selected ? HighlightText() : LHandle<LColorSpec>());
  const CLRegion frame = CLRegion::Create(Frame());
  InvalRect(frame, frame);
}

void CRespText::SetFillColor(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(color, m_fill)) return;
  m_fill = color;
  const CLRegion frame = CLRegion::Create(Frame());
  InvalRect(frame, frame);
}

LMessage CRespText::Handle(const LMessage& in) {
  LMouseState* mouse = LMouseState::Instance();
  // The origin test matters: the plain click sent below has this item as its origin, so it is not
  // turned into CRespText_Click again.
  if (mouse && in.Origin() == mouse && in.Is(LMouse_Click)) return LMessage(CRespText_Click, this, Parent());
  // The click came back unconsumed: it goes on as a plain click.
  if (in.Origin() == this && in.Is(CRespText_Click)) return LMessage(LMouse_Click, this, Parent());
  return LTextPane::Handle(in);
}

void CRespText::Draw(LDrawContext& context) {
  // Drawn first so that the text lands on top. Style 0 is filled only while selected, other styles
  // at all times, and neither without a colour.
  if ((m_selected || m_style != 0) && m_fill) context.FillRect(Frame(), LColorSpec::ToColor(m_fill).Get(), 0);
  LTextPane::Draw(context);
}

// ---- Header frame

CHeaderFrame::CHeaderFrame(LPane* parent, uint32_t alignment, bool selectable, uint8_t item_style)
    : LFrame(parent, parent), m_alignment(alignment), m_selectable(selectable), m_item_style(item_style) {}

// Destroys the items while the header's other members still exist, since each item was built with
// a pointer to this header.
CHeaderFrame::~CHeaderFrame() { m_items.clear(); }

// Gives an item added late the active and shown states that the header already has.
void CHeaderFrame::Adopt(LPane& item) {
  if (HasFlags(kActive | kEnabled)) item.ChangeState(LPaneState::kActivate);
  if (HasFlags(kVisible | kShown)) item.ChangeState(LPaneState::kShown);
}

CRespText* CHeaderFrame::AddItem(std::string_view text, const LFont& font) {
  auto item = std::make_unique<CRespText>(this, this, m_item_style);
  item->SetAlignment(ToTextAlign(m_alignment));
  item->SetText(text);
  item->SetFont(font);
  // A placeholder size until PlaceItem or a text or font change measures the item.
  item->SetFrame({0, 0, 1, 1});
  // Taken before the move, which leaves `item` empty.
  CRespText* const added = item.get();
  m_items.push_back(std::move(item));
  Adopt(*added);
  return added;
}

LPane* CHeaderFrame::AddSeparator() {
  auto item = std::make_unique<CSeparatorPane>(this);
  item->SetFrame(AtLeastOnePixel({0, 0, item->PrefWidth(0), item->PrefHeight(0)}));
  LPane* const added = item.get();
  m_items.push_back(std::move(item));
  Adopt(*added);
  return added;
}

void CHeaderFrame::RemoveAllItems() {
  // Pointers returned by AddItem and AddSeparator are dead after this.
  m_items.clear();
  m_selected = -1;
}

LPane* CHeaderFrame::Item(int32_t n) const noexcept {
  if (n < 0 || static_cast<size_t>(n) >= m_items.size()) return nullptr;
  return m_items[static_cast<size_t>(n)].get();
}

// Null for a separator as well as for an index out of range, so callers need one test.
CRespText* CHeaderFrame::TextItem(int32_t n) const noexcept { return dynamic_cast<CRespText*>(Item(n)); }

void CHeaderFrame::ShowItem(int32_t n, bool show) {
  if (LPane* item = Item(n)) item->ChangeState(show ? LPaneState::kShow : LPaneState::kHide);
}

void CHeaderFrame::SetItemText(int32_t n, std::string_view text) {
  CRespText* item = TextItem(n);
  // A hidden item keeps its old text here, whereas SetItemTitle changes it regardless.
  if (item && item->IsVisible()) SetItemTextWith(*item, text);
}

void CHeaderFrame::SetItemTextWith(CRespText& item, std::string_view text) {
  for (size_t index = 0; index < m_items.size(); ++index) {
    if (m_items[index].get() == &item) SetItemTitle(static_cast<int32_t>(index), text);
  }
}

void CHeaderFrame::SetItemTitle(int32_t n, std::string_view text) {
  CRespText* item = TextItem(n);
  if (!item || item->Text() == text) return;
  item->SetText(text);
  Replace(*item, FromTextAlign(item->Alignment()));
}

void CHeaderFrame::SetItemFont(int32_t n, const LFont& font) {
  CRespText* item = TextItem(n);
  if (!item || item->Font() == font) return;
  item->SetFont(font);
  Replace(*item, FromTextAlign(item->Alignment()));
}

void CHeaderFrame::Replace(LPane& item, uint32_t alignment) {
  CLRect rect = item.Frame();
  const int32_t width = std::max(item.PrefWidth(0), 0);
  if (alignment == kHeaderAlignCenter) {
    rect.left = static_cast<int32_t>((int64_t{rect.left} + rect.right) / 2 - width / 2);
  } else if (alignment == kHeaderAlignRight) {
    rect.left = rect.right - width;
  }
  rect.right = rect.left + width;
  item.SetFrame(AtLeastOnePixel(rect));
  Arrange();
}

// `x` is the left edge, centre or right edge according to the alignment: x 100 with width 30 gives
// 100..130, 85..115 or 70..100. Hidden items are left alone.
void CHeaderFrame::PlaceItem(int32_t n, int32_t x, uint32_t alignment) {
  LPane* item = Item(n);
  if (!item || !item->IsVisible()) return;
  const int32_t width = std::max(item->PrefWidth(0), 0);
  int32_t left = x;
  if (alignment == kHeaderAlignCenter) {
    left = x - width / 2;
  } else if (alignment == kHeaderAlignRight) {
    left = x - width;
  }
  item->SetFrame(AtLeastOnePixel({left, 0, left + width, LocalArea().bottom}));
  if (auto* text = dynamic_cast<CRespText*>(item)) text->SetAlignment(ToTextAlign(alignment));
  Arrange();
}

void CHeaderFrame::Arrange() {
  std::vector<LPane*> shown;
  for (const auto& item : m_items) {
    if (item->IsVisible()) shown.push_back(item.get());
  }
  // Items placed at the same left edge keep the order in which they were added.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const LPane* a, const LPane* b) { return a->Frame().left < b->Frame().left; });
  for (size_t index = 0; index < shown.size(); ++index) {
    CLRect rect = shown[index]->Frame();
    // Starts again from the preferred width, so an item cut short earlier regains its room once
    // its neighbour moves away. An item at 0 preferring 50 with the next at 30 ends as 0..30.
    rect.right = rect.left + std::max(shown[index]->PrefWidth(0), 0);
    if (index + 1 < shown.size()) rect.right = std::min(rect.right, shown[index + 1]->Frame().left);
    shown[index]->SetFrame(AtLeastOnePixel(rect));
  }
}

// A separator, a hidden item or an index out of range, -1 included, clears the selection and still
// returns true. False means only that n was already current.
bool CHeaderFrame::Select(int32_t n) {
  if (n == m_selected) return false;
  if (CRespText* previous = TextItem(m_selected)) previous->SetSelected(false);
  m_selected = -1;
  CRespText* item = TextItem(n);
  if (item && item->IsVisible()) {
    m_selected = n;
    item->SetSelected(true);
  }
  return true;
}

LMessage CHeaderFrame::Handle(const LMessage& in) {
  if (in.Is(CRespText_Click)) {
    int32_t index = -1;
    for (size_t at = 0; at < m_items.size(); ++at) {
      if (m_items[at].get() == in.Origin()) index = static_cast<int32_t>(at);
    }
    if (m_selectable && index >= 0) {
      // The result is ignored, so clicking the selected item again still notifies the parent.
      Select(index);
      return LMessage(CHeaderFrame_Selected, this, Parent());
    }
    return LMessage::Retarget(in, in.Origin());
  }
  return LFrame::Handle(in);
}

void CHeaderFrame::SendPlace() {
  if (m_place_target) LMessage(CHeaderFrame_Place, this, m_place_target).Send();
}

void CHeaderFrame::StateChanged(LPaneState state) {
  LFrame::StateChanged(state);
  if (state == LPaneState::kPlaced) SendPlace();
}

void CHeaderFrame::FrameChanged(const CLRect& old_frame) {
  // A change of width alone leaves the items where they are.
  if (Frame().Height() != old_frame.Height()) {
    const int32_t height = LocalArea().bottom;
    for (const auto& item : m_items) {
      CLRect rect = item->Frame();
      rect.top = 0;
      rect.bottom = height;
      item->SetFrame(AtLeastOnePixel(rect));
    }
    Arrange();
  }
  LFrame::FrameChanged(old_frame);
  // Comes last, so the target is told once the items have their new frames.
  SendPlace();
}

int32_t CHeaderFrame::PrefHeight(int32_t hint) {
  if (hint < 0) return LFrame::PrefHeight(hint);
  int32_t height = 0;
  // Hidden items count too, so showing one later does not raise the height; without items the
  // result is 0.
  for (const auto& item : m_items) height = std::max(height, item->PrefHeight(0));
  return height;
}
