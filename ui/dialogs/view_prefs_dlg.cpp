#include "ui/dialogs/view_prefs_dlg.h"

#include <algorithm>

#include "foundation/text/numbers.h"
#include "foundation/res/res_chain.h"
#include "ui/dialogs/view_prefs.h"
#include "ui/draw/font.h"
#include "ui/frames/frame.h"
#include "ui/windows/window.h"

namespace {

constexpr int32_t kWindowStyle = 3;  // titled, closable, fixed size
// The panel lets the user choose the family and the size, not the face.
constexpr uint32_t kPanelAttributes = platform::kFontPanelSize;

// Standard font n as the user chose it, else as the drawing layer makes it.
platform::PanelFont FontInUse(int32_t n) {
  platform::PanelFont font;
  if (CViewPrefs::Instance().GetFont(n, font)) return font;
  const LFont standard(static_cast<platform::FontKind>(n));
  font.family = standard.FamilyName();
  font.size = static_cast<float>(standard.PointSize());
  return font;
}

}  // namespace

// ---- One row

CVPFontCell::CVPFontCell(LPane* list)
    : CCellFrame(list), m_label(this, this), m_family(this, this), m_separator(this) {
  m_family.ChangeState(LPaneState::kFocusRingInside);
  m_family.ChangeState(LPaneState::kFocusOnClick);
  m_layout.Open(LResKey(kViewPrefsCellName), nullptr, kResTypeLayout);
  SetLayout(m_layout, LLayoutMode::kPasses);
}

CVPFontCell::~CVPFontCell() = default;

std::string CVPFontCell::FontText(const platform::PanelFont& font) {
  return font.family + " " + std::string(FormatNum(font.size, CViewPrefs::kPointDecimals).View());
}

// ---- A row's font

namespace {

// The largest answer of the text pane's own measure over the four standard
// fonts.
template <typename Measure>
int32_t LargestOverFonts(Measure measure) {
  int32_t largest = 0;
  for (int32_t kind = 0; kind < CViewPrefs::kFontCount; ++kind) {
    LTextPane probe(nullptr, nullptr);
    probe.SetFont(LFont(static_cast<platform::FontKind>(kind)));
    probe.SetText("M");
    largest = std::max(largest, measure(probe));
  }
  return largest;
}

}  // namespace

int32_t CVPFamilySlot::PrefWidth(int32_t hint) {
  if (hint != LTextPane::kHintLetterWidth) return CTextSlot::PrefWidth(hint);
  return LargestOverFonts([hint](LTextPane& probe) { return probe.PrefWidth(hint); });
}

int32_t CVPFamilySlot::PrefHeight(int32_t hint) {
  if (hint == kHintNone || hint == kHintBaseline || hint == kHintBaselineToo) return CTextSlot::PrefHeight(hint);
  return LargestOverFonts([](LTextPane& probe) { return probe.PrefHeight(kHintOneLine); });
}
// ---- The list

CVPFontList::CVPFontList(LPane* parent)
    : CCellListPane(parent, parent, LListSelTracker::kModeNone, false, false) {
  m_labels.Open(LResKey(kViewPrefsListName), nullptr, kResTypeStrings);
  InsertColumns(0, 1);
  InsertRows(0, CViewPrefs::kFontCount);
  PrototypeCell();
}

CVPFontList::~CVPFontList() { platform::SystemFontPanel().Close(this, &CVPFontList::FontChosen); }

std::unique_ptr<CCellFrame> CVPFontList::CreateCell() { return std::make_unique<CVPFontCell>(this); }

bool CVPFontList::LoadCell(CCellFrame& frame, CLPoint position) {
  auto& cell = static_cast<CVPFontCell&>(frame);
  cell.Label().SetText(m_labels.GetString(static_cast<uint32_t>(position.y)).View());
  cell.Family().SetFont(LFont(static_cast<platform::FontKind>(position.y)));
  cell.Family().SetText(CVPFontCell::FontText(FontInUse(position.y)));
  return true;
}

int32_t CVPFontList::PrefHeight(int32_t hint) {
  return CCellListPane::PrefHeight(hint) * CViewPrefs::kFontCount;
}

void CVPFontList::OpenPanel() {
  CLPoint row;
  if (!HasFlags(kFocused | kKeyWindow) || !GetFocusCell(row)) return;
  platform::PanelFont font = FontInUse(row.y);
  platform::SystemFontPanel().Open(false, font, this, &CVPFontList::FontChosen, kPanelAttributes);
}

void CVPFontList::FontChosen(void* list, const platform::PanelFont& font, int event) {
  if (event != platform::kFontPanelChanged) return;
  static_cast<CVPFontList*>(list)->ApplyFont(font);
}

void CVPFontList::ApplyFont(const platform::PanelFont& font) {
  const LWindow* const front = LWindow::NextInOrder(nullptr);
  if (front && front->Kind() == LWindowSpec::kDialog) return;
  CLPoint row;
  if (!GetFocusCell(row)) return;
  // Storing lays every window out again, which lets go of the row's frame:
  // the row is loaded again and focused without the panel following.
  m_applying = true;
  platform::PanelFont stored;
  stored.family = font.family;
  stored.size = font.size;
  CViewPrefs::Instance().SetFont(row.y, stored);
  UpdateCell(row);
  CLPoint focused;
  if (!GetFocusCell(focused) || focused != row) FocusCellAt(row);
  m_applying = false;
}

LMessage CVPFontList::Handle(const LMessage& in) {
  if (in.Is(CTextSlot_Click) && FindCellOf(in.Origin())) {
    OpenPanel();
    return LMessage::Empty();
  }
  if (in.Is(CTextSlot_Changed)) {
    CLPoint row;
    auto* const slot = dynamic_cast<CTextSlot*>(in.Origin());
    if (slot && FindCellOf(slot, &row) && slot->Text().empty()) {
      // No family: the standard font's default again, which the row shows.
      platform::PanelFont stored;
      if (CViewPrefs::Instance().GetFont(row.y, stored)) CViewPrefs::Instance().SetFont(row.y, platform::PanelFont{});
      UpdateCell(row);
    }
    return LMessage::Empty();
  }
  return CCellListPane::Handle(in);
}

void CVPFontList::StateChanged(LPaneState state) {
  CCellListPane::StateChanged(state);
  if (m_applying) return;
  switch (state) {
    case LPaneState::kNotShown:
    case LPaneState::kFocus:
    case LPaneState::kUnfocus:
    case LPaneState::kKeyWindow:
      if (!HasFlags(kVisible | kShown | kFocused)) {
        platform::SystemFontPanel().Close(this, &CVPFontList::FontChosen);
      } else {
        OpenPanel();
      }
      break;
    default:
      break;
  }
}

// ---- The window

CViewPrefsDlg::CViewPrefsDlg(LHandler* owner, LPane* parent)
    : LDialog(owner, parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle))), m_list(this) {
  m_texts.Open(LResKey(kViewPrefsDlgName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kViewPrefsDlgName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CViewPrefsDlg::~CViewPrefsDlg() = default;

LMessage CViewPrefsDlg::Handle(const LMessage& in) {
  // Without buttons the close box only hides the window.
  if (in.Is(LWindow_Close) && Window() && in.Origin() == Window()) {
    HideWindow();
    return LMessage::Empty();
  }
  return LDialog::Handle(in);
}
