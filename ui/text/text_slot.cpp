#include "ui/text/text_slot.h"

#include "foundation/runtime/mouse_state.h"
#include "platform/system/clipboard.h"
#include "ui/buttons/bevel.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/fill_rect.h"
#include "ui/panes/key_state.h"
#include "ui/text/edit_commands.h"
#include "ui/text/text_scrap.h"

namespace {

constexpr uint32_t kTextBackground = 6;
constexpr uint32_t kHighlightedText = 1;        // the colour of selected text
constexpr uint32_t kHighlightBackground = 3;  // behind selected text

}  // namespace

CTextSlot::CTextSlot(LHandler* owner, LPane* parent, uint32_t flags)
    : LTextPane(owner, parent), m_flags(flags), m_background(LColorSpec::FromIndex(kTextBackground)) {
  ChangeState(LPaneState::kNoClickThrough);
  SetOpaque(true);
  SetFont(LFont(platform::FontKind::kUser));
}

void CTextSlot::SetBackColor(const LHandle<LColorSpec>& color) {
  const LHandle<LColorSpec> chosen = color ? color : LColorSpec::FromIndex(kTextBackground);
  if (LColorSpec::Equals(chosen, m_background)) return;
  m_background = chosen;
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

bool CTextSlot::CanPerform(platform::TextFieldCommand command) const {
  if (!HasFlags(kFocused)) return false;
  const bool editable = (m_flags & kEditable) != 0;
  const bool has_text = !Text().empty();
  switch (command) {
    case platform::TextFieldCommand::kPaste: return editable && LTextScrap::HasClipboardText();
    case platform::TextFieldCommand::kCopy: return has_text;
    case platform::TextFieldCommand::kCut: return editable && has_text;
    case platform::TextFieldCommand::kDelete: return (m_flags & (kEditable | kClearable)) != 0 && has_text;
    default: return false;
  }
}

bool CTextSlot::Perform(platform::TextFieldCommand command) {
  if (!CanPerform(command)) return false;
  switch (command) {
    case platform::TextFieldCommand::kCopy: LTextScrap(Text()).PutToClipboard(); break;
    case platform::TextFieldCommand::kCut:
      LTextScrap(Text()).PutToClipboard();
      ChangeText("");
      break;
    case platform::TextFieldCommand::kPaste: {
      const std::optional<std::string> text = platform::SystemClipboard().Text();
      if (text) ChangeText(*text);
      break;
    }
    case platform::TextFieldCommand::kDelete: ChangeText(""); break;
    default: return false;
  }
  return true;
}

LMessage CTextSlot::Handle(const LMessage& in) {
  if (in.Is(LMouse_Click)) {
    RequestFocusOnClick();
    return LMessage(CTextSlot_Click, this, Parent());
  }
  if (in.Is(CTextSlot_Click) && in.Origin() == this) {
    if (m_flags & (kEditable | kClearable)) return LMessage(LPane_ReqFocus, this, Parent());
    return LMessage::Empty();
  }
  if (HasFlags(kFocused)) {
    EnableEditCommands(in, [this](platform::TextFieldCommand command) { return CanPerform(command); });
    if (const std::optional<platform::TextFieldCommand> command = SelectedEditCommand(in)) {
      Perform(*command);
      return LMessage::Empty();
    }
  }
  if (in.Is(LKeyboard_Char) && (m_flags & (kEditable | kClearable)) != 0) {
    LKeyState* keys = LKeyState::Instance();
    if (keys && keys->Character() == 8) {
      ChangeText("");
      return LMessage::Empty();
    }
  }
  return LTextPane::Handle(in);
}

void CTextSlot::StateChanged(LPaneState state) {
  LTextPane::StateChanged(state);
  if (state == LPaneState::kFocus || state == LPaneState::kUnfocus) {
    SetColor(HasFlags(kFocused) ? LColorSpec::FromIndex(kHighlightedText) : LHandle<LColorSpec>());
  }
  switch (state) {
    case LPaneState::kFocus:
    case LPaneState::kUnfocus:
    case LPaneState::kActivate:
    case LPaneState::kDeactivate:
    case LPaneState::kEnable:
    case LPaneState::kDisable: InvalBorderBand(); break;
    default: break;
  }
}

CLRect CTextSlot::SlotRect() const {
  CLRect inner = Frame();
  if ((m_flags & kNoBorder) == 0) inner.Inset(1, 1);
  return inner;
}

void CTextSlot::InvalBorderBand() {
  if (!ParentPane() || !HasFlags(kShown)) return;
  CLRegion redraw;
  CLRegion erase;
  AddSlotBorderRegion(SlotRect(), m_flags, redraw, erase);
  if (!redraw.IsNull()) ParentPane()->InvalRect(redraw, erase);
}

CLRect CTextSlot::TextRect() {
  CLRect rect = Frame();
  if (m_flags & kNoBorder) return rect;
  rect.Inset(kTextInset, 0);
  const int32_t line = LineHeight();
  if (rect.Height() > line) rect.top += static_cast<int32_t>((rect.Height() - line) / 2);
  rect.bottom = rect.top + line;
  return rect;
}

void CTextSlot::Draw(LDrawContext& context) {
  const CLRect inner = SlotRect();
  if ((m_flags & kNoBorder) == 0) DrawSlotBorder(context, inner, m_flags);
  LFillRect(inner, HasFlags(kFocused) ? LColorSpec::FromIndex(kHighlightBackground) : m_background).Draw(context);
  LTextPane::Draw(context);
}

void CTextSlot::ChangeText(std::string_view text) {
  if (text == Text()) return;
  SetText(text);
  LMessage(CTextSlot_Changed, this, Parent()).Send();
}
