#include "ui/controls/popup_list.h"

#include <algorithm>

LPopupList::LPopupList(LPane* parent, const CNativeCtlSpec& desc, uint32_t style)
    : LStdCtl(parent, desc, KindSpec(platform::ControlKind::kPopupList)), m_style(style) {}

int32_t LPopupList::CountItems() const { return Native() ? Native()->ItemCount() : 0; }

LStr LPopupList::GetItemText(int32_t index) const {
  return Native() ? LStr(Native()->ItemText(index)) : LStr();
}

int32_t LPopupList::FindItem(std::string_view text) const {
  const int32_t count = CountItems();
  for (int32_t index = 0; index < count; ++index) {
    if (Native()->ItemText(index) == text) return index;
  }
  return -1;
}

void LPopupList::InsertAt(int32_t index, std::string_view text) {
  Native()->InsertItem(index, text);
  if (m_selection >= index && m_selection >= 0) ++m_selection;
  if (m_extra >= index) ++m_extra;
  Native()->SetValue(m_selection);
}

void LPopupList::AddItem(std::string_view text) {
  if (!Native()) return;
  const int32_t count = CountItems();
  int32_t index = count;
  if (m_style & kSorted) {
    for (int32_t at = 0; at < count; ++at) {
      if (std::string_view(Native()->ItemText(at)).compare(text) > 0) {
        index = at;
        break;
      }
    }
  }
  InsertAt(index, text);
}

void LPopupList::RemoveAll() {
  m_selection = -1;
  m_extra = -1;
  if (Native()) Native()->RemoveAllItems();
}

void LPopupList::SetExtraItem(int32_t index, std::string_view text) {
  if (!Native()) return;
  if (m_extra >= 0) {
    Native()->RemoveItem(m_extra);
    if (m_selection == m_extra) {
      m_selection = -1;
    } else if (m_selection > m_extra) {
      --m_selection;
    }
    m_extra = -1;
    Native()->SetValue(m_selection);
  }
  if (index < 0) return;
  const int32_t at = std::min(index, CountItems());
  InsertAt(at, text);
  m_extra = at;
}

int32_t LPopupList::Select(int32_t index) {
  const int32_t count = CountItems();
  const int32_t chosen = count == 0 ? -1 : std::clamp(index, 0, count - 1);
  if (chosen != m_selection) {
    m_selection = chosen;
    if (Native()) Native()->SetValue(chosen);
  }
  return chosen;
}

void LPopupList::Action() {
  if (!Native()) return;
  // The list shows the old choice until the parent has let the new one
  // through.
  m_choice = Native()->Value();
  Native()->SetValue(m_selection);
  SendSelected();
  m_choice = kNoChoice;
}

LMessage LPopupList::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && in.Origin() == this) {
    const int32_t choice = m_choice != kNoChoice ? m_choice : (Native() ? Native()->Value() : -1);
    m_choice = kNoChoice;
    if (choice == m_selection || choice < 0 || choice >= CountItems()) return LMessage::Empty();
    m_selection = choice;
    Native()->SetValue(choice);
    return LMessage(LPopupList_Changed, this, Parent());
  }
  if (in.Is(LTitlePane_Constructing)) {
    if (!m_title_pane) m_title_pane = dynamic_cast<LPane*>(in.Origin());
    return LMessage::Empty();
  }
  if (in.Is(LTitlePane_Destructing)) {
    if (m_title_pane && m_title_pane == in.Origin()) m_title_pane = nullptr;
    return LMessage::Empty();
  }
  return LStdCtl::Handle(in);
}

CLRect LPopupList::Shape() const {
  CLRect shape = Frame();
  shape.Inset(-1, -2);
  return shape;
}

int32_t LPopupList::PrefWidth(int32_t hint) {
  constexpr int32_t kArrowRoom = 36;  // the pop-up's arrows and margins
  if (hint == -3) return kArrowRoom;
  if (hint == -13) return TextWidth("M");
  if (m_style & kFixedWidth) return kArrowRoom;
  int32_t widest = 0;
  for (int32_t index = 0; index < CountItems(); ++index) {
    widest = std::max(widest, TextWidth(Native()->ItemText(index)));
  }
  return std::max(Saturate32(int64_t{widest} + kArrowRoom), NativeSize().width);
}

int32_t LPopupList::PrefHeight(int32_t hint) {
  switch (hint) {
    case -12: return BaselineFor(Saturate32(Frame().Height()));
    case -10: return BaselineFor(PrefHeight(0));
    case -11:
    case -1: return 1;
    default: {
      const int32_t height = NativeSize().height;
      return height > 0 ? height : FontMetrics().line_height + 4;
    }
  }
}
