#include "ui/text/edit_text.h"

#include <algorithm>
#include <utility>

#include "foundation/runtime/mouse_state.h"
#include "foundation/text/encoding.h"
#include "platform/input/cursor.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/fill_rect.h"
#include "ui/panes/draw_env.h"
#include "ui/panes/key_state.h"

namespace {

constexpr uint32_t kStandardTextBackground = 6;

// Set while "LEditText_Down" is being offered; cleared when it comes back to
// the edit text unconsumed.
bool g_offer_pending = false;

bool IsModified(const LKeyState& keys) noexcept {
  return (keys.Modifiers() & (kModifierShift | kModifierControl | kModifierOption | kModifierCommand)) != 0;
}

// Calls `visit` with each character of a UTF-8 text (a NUL byte counts as
// one character).
template <typename Visit>
void ForEachCharacter(const std::string& text, Visit&& visit) {
  const char* position = text.c_str();
  const char* const end = position + text.size();
  while (position < end) {
    const char* next = *position == '\0' ? position + 1 : NextUTF8Char(position);
    if (next <= position || next > end) next = end;
    visit(std::string_view(position, static_cast<size_t>(next - position)));
    position = next;
  }
}

platform::TextLayoutMode LayoutModeOf(uint32_t mode) noexcept {
  switch (mode) {
    case 1: return platform::TextLayoutMode::kClipped;
    case 2: return platform::TextLayoutMode::kWrapped;
    default: return platform::TextLayoutMode::kHanging;
  }
}

}  // namespace

LEditText::LEditText(LHandler* owner, LPane* parent, uint32_t mode, uint32_t options)
    : LPane(owner, parent),
      m_mode(mode),
      m_options(options),
      m_font(platform::FontKind::kUser),
      m_background(LColorSpec::FromIndex(kStandardTextBackground)) {
  SetOpaque(true);
  if ((options & kScrollBars) != 0 && (mode == 1 || mode == 2)) {
    m_vertical_bar = std::make_unique<LScrollBar>(this, true, true);
    if (mode == 1) m_horizontal_bar = std::make_unique<LScrollBar>(this, false, true);
  }
}

LEditText::~LEditText() {
  ChangeState(LPaneState::kHide);
  m_editor.reset();
  m_horizontal_bar.reset();
  m_vertical_bar.reset();
}

std::string LEditText::GetText() { return m_editor ? m_editor->GetText() : m_text; }

void LEditText::SetText(std::string_view text) {
  if (m_editor) {
    if (m_editor->GetText() != text) m_editor->SetText(text);
    Relayout();
    return;
  }
  if (m_text == text) return;
  m_text = text;
  InvalTextRect(!m_display_only);
  Relayout();
}

void LEditText::SetTextStyle(const LFont& font) {
  if (font == m_font) return;
  m_font = font;
  if (m_editor) {
    ChangeState(LPaneState::kUnfocus);
    ChangeState(LPaneState::kFocus);
  } else {
    InvalTextRect(true);
  }
}

void LEditText::SetBackColor(const LHandle<LColorSpec>& color) {
  const LHandle<LColorSpec> chosen = color ? color : LColorSpec::FromIndex(kStandardTextBackground);
  if (LColorSpec::Equals(chosen, m_background)) return;
  m_background = chosen;
  InvalTextRect(true);
  if (m_editor) m_editor->SetBackgroundColor(m_background);
}

void LEditText::SetTextColor(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(color, m_text_color)) return;
  m_text_color = color;
  InvalTextRect(true);
  if (m_editor) m_editor->SetTextColor(m_text_color);
}

void LEditText::SetLocked(bool locked) {
  m_locked = locked;
  if (locked) ChangeState(LPaneState::kUnfocus);
}

void LEditText::SetDisplayOnly(bool display_only) {
  if (display_only == m_display_only) return;
  if (display_only) ChangeState(LPaneState::kUnfocus);
  m_display_only = display_only;
  const CLRegion area = CLRegion::Create(Frame());
  InvalRect(area, area);
}

void LEditText::SelectAll() {
  if (m_editor) m_editor->SelectAll();
}

void LEditText::SetSelection(size_t start, size_t length) {
  if (m_editor) m_editor->SetSelection(start, length);
}

void LEditText::Activate() {
  if (!HasFlags(kFocused | kKeyWindow)) {
    RequestFocus();
  } else {
    SelectAll();
  }
}

bool LEditText::CanEdit() {
  if (m_display_only || !HasFlags(kVisible | kShown) || (Flags() & (kClickThrough | kInClickThrough)) != 0) {
    return false;
  }
  LDrawEnv env;
  GetDrawEnv(env);
  if (env.clip.IsNull()) return false;
  CLRect text = TextRect();
  text.Offset(env.origin.x, env.origin.y);
  return env.clip.IntersectsRect(text);
}

int32_t LEditText::HorizontalMargin() const noexcept {
  return ((m_options & kNoHorizontalMargin) ? 0 : 1) + ((m_options & kFrameless) ? 0 : 1);
}

int32_t LEditText::VerticalMargin() const noexcept {
  return ((m_options & kFrameless) ? 1 : 2) - ((m_options & kThinVerticalMargin) ? 1 : 0);
}

CLRect LEditText::TextRect() const {
  CLRect rect = Frame();
  rect.Inset(HorizontalMargin(), VerticalMargin());
  rect.right = std::max(rect.left, SaturatingAdd(rect.right, -VerticalBarWidth()));
  rect.bottom = std::max(rect.top, SaturatingAdd(rect.bottom, -HorizontalBarHeight()));
  return rect;
}

int32_t LEditText::VerticalBarWidth() const { return m_vertical_bar ? m_vertical_bar->PrefWidth(0) : 0; }

int32_t LEditText::HorizontalBarHeight() const { return m_horizontal_bar ? m_horizontal_bar->PrefHeight(0) : 0; }

void LEditText::ForEachBar(const std::function<void(LScrollBar&)>& visit) const {
  if (m_vertical_bar) visit(*m_vertical_bar);
  if (m_horizontal_bar) visit(*m_horizontal_bar);
}

CLPoint LEditText::ScrollPosition() { return m_editor ? m_editor->GetScroll() : m_scroll; }

void LEditText::ScrollTo(CLPoint position) {
  if (m_editor) {
    m_editor->SetScroll(position);
  } else if (position != m_scroll) {
    m_scroll = position;
    InvalTextRect(true);
  }
}

void LEditText::PlaceBars() {
  if (!m_vertical_bar && !m_horizontal_bar) return;
  CLRect inside = Frame();
  if ((m_options & kFrameless) == 0) inside.Inset(1, 1);
  const int32_t across_vertical = VerticalBarWidth();
  const int32_t across_horizontal = HorizontalBarHeight();
  if (m_vertical_bar) {
    m_vertical_bar->SetFrame({SaturatingAdd(inside.right, -across_vertical), inside.top, inside.right,
                              SaturatingAdd(inside.bottom, -across_horizontal)});
  }
  if (m_horizontal_bar) {
    m_horizontal_bar->SetFrame({inside.left, SaturatingAdd(inside.bottom, -across_horizontal),
                                SaturatingAdd(inside.right, -across_vertical), inside.bottom});
  }
}

std::string LEditText::DisplayText() const {
  if ((m_options & kPassword) == 0) return m_text;
  size_t characters = 0;
  ForEachCharacter(m_text, [&](std::string_view) { ++characters; });
  return std::string(characters, '*');
}

LMessage LEditText::Handle(const LMessage& in) {
  if (m_editor && in.Origin() == m_editor.get()) {
    if (in.Is(CEditText_Change)) {
      Changed();
      Relayout();
      return LMessage::Empty();
    }
    if (in.Is(CEditText_Scroll)) {
      Relayout();
      return LMessage::Empty();
    }
  }
  // A bar being built is still only a pane while it announces itself.
  if (auto* const child = dynamic_cast<LPane*>(in.Origin()); child && child != this && child->ParentPane() == this) {
    if (in.Is(LPane_Constructing)) {
      if (HasFlags(kActive | kEnabled)) child->ChangeState(LPaneState::kActivate);
      if (HasFlags(kVisible | kShown)) child->ChangeState(LPaneState::kShown);
      if (HasFlags(kKeyWindow)) child->ChangeState(LPaneState::kKeyWindow);
      return LMessage::Empty();
    }
    if (in.Is(LPane_Destructing)) return LMessage::Empty();
  }
  auto* const bar = dynamic_cast<LScrollBar*>(in.Origin());
  if (bar && bar->ParentPane() == this) {
    if (in.Is(LScrollBar_Up) || in.Is(LScrollBar_Dw)) {
      LTextStyle line;
      line.SetFont(m_font);
      const int32_t step = std::max<int32_t>(1, line.LineHeight());
      bar->SetValue(SaturatingAdd(bar->GetValue(), in.Is(LScrollBar_Up) ? -step : step));
      return LMessage(LScrollBar_Change, bar, this);
    }
    if (in.Is(LScrollBar_Change)) {
      CLPoint position = ScrollPosition();
      (bar->IsVertical() ? position.y : position.x) = bar->GetValue();
      ScrollTo(position);
      return LMessage::Empty();
    }
  }
  if (in.Is(LEditText_Down) && in.Origin() == this) {
    g_offer_pending = false;  // came back: no parent took the key
    return LMessage::Empty();
  }
  if (m_editor && m_editor->HandleFirst(in)) return LMessage::Empty();
  if (m_editor && in.Is(LKeyboard_Down)) return HandleKeyDown(in);
  if (!m_display_only && (Flags() & (kClickThrough | kInClickThrough)) == 0) {
    if (in.Is(LMouse_Click)) return HandleClick(in);
    if (in.Is(LMouse_Cursor) && IsMouseInText()) {
      platform::SetCursorShape(platform::CursorShape::kIBeam);
      return LMessage::Empty();
    }
  }
  if (in.Is(LMouse_Wheel) && (m_mode == 1 || m_mode == 2) && ScrollByWheel()) return LMessage::Empty();
  return LPane::Handle(in);
}

LMessage LEditText::HandleKeyDown(const LMessage& in) {
  LKeyState* keys = LKeyState::Instance();
  if (!keys) return LPane::Handle(in);
  const bool several_lines = m_mode == 1 || m_mode == 2;
  const bool modified = IsModified(*keys);
  const uint8_t character = keys->Character();
  bool to_field = false;
  switch (keys->Navigation()) {
    case LKeyNavigation::kLeft:
    case LKeyNavigation::kRight: to_field = modified || !m_editor->IsAllSelected(); break;
    case LKeyNavigation::kUp:
    case LKeyNavigation::kDown: to_field = modified || (several_lines && !m_editor->IsAllSelected()); break;
    case LKeyNavigation::kEnter: to_field = several_lines && (character == 3 || character == 13); break;
    case LKeyNavigation::kNone: break;
  }
  if (character == 8 || character == 127) to_field = true;
  if (character == LKeyState::kTab && m_mode == 1) to_field = true;
  if (to_field) {
    keys->SetPassThrough(false);
    return LMessage::Empty();
  }
  // Offered to the parents first; a parent that takes it may end this pane,
  // so nothing of the pane is touched after a parent took the key.
  g_offer_pending = true;
  LMessage(LEditText_Down, this, Parent()).Send();
  if (g_offer_pending) {
    g_offer_pending = false;
    keys->SetPassThrough(true);
    return LMessage::Empty();
  }
  return LPane::Handle(in);
}

bool LEditText::ScrollByWheel() {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return false;
  const int32_t dx = mouse->WheelDeltaX();
  const int32_t dy = mouse->WheelDeltaY();
  const CLPoint extent = MeasureText();
  const CLRect visible = TextRect();
  CLPoint scroll = m_editor ? m_editor->GetScroll() : m_scroll;
  // The larger delta decides the direction; a wrapped text scrolls only
  // vertically.
  if ((dy < 0 ? -int64_t{dy} : dy) >= (dx < 0 ? -int64_t{dx} : dx)) {
    const int64_t limit = std::max<int64_t>(0, int64_t{extent.y} - visible.Height());
    scroll.y = Saturate32(std::clamp<int64_t>(int64_t{scroll.y} - dy, 0, limit));
  } else if (m_mode == 1) {
    const int64_t limit = std::max<int64_t>(0, int64_t{extent.x} - visible.Width() + 2);
    scroll.x = Saturate32(std::clamp<int64_t>(int64_t{scroll.x} - dx, 0, limit));
  }
  if (scroll == ScrollPosition()) return false;
  if (m_vertical_bar) m_vertical_bar->SetValue(scroll.y);
  if (m_horizontal_bar) m_horizontal_bar->SetValue(scroll.x);
  ScrollTo(scroll);
  return true;
}

bool LEditText::IsMouseInText() {
  LMouseState* mouse = LMouseState::Instance();
  if (!mouse) return false;
  const LMousePoint global = mouse->Location();
  return TextRect().Contains(GlobalToLocal({global.x, global.y}));
}

LMessage LEditText::HandleClick(const LMessage& in) {
  if (!IsMouseInText() || !CanEdit()) return LPane::Handle(in);
  RequestFocus();
  if (m_editor) m_editor->Click();
  InvalTextRect(false);
  return LMessage::Empty();
}

void LEditText::StateChanged(LPaneState state) {
  LPane::StateChanged(state);
  switch (state) {
    case LPaneState::kShow:
    case LPaneState::kHide:
    case LPaneState::kShown:
    case LPaneState::kNotShown:
    case LPaneState::kActivate:
    case LPaneState::kDeactivate:
    case LPaneState::kPlaced: ForEachBar([state](LScrollBar& bar) { bar.ChangeState(state); }); break;
    case LPaneState::kKeyWindow:
    case LPaneState::kNotKeyWindow:
      if (HasFlags(kFocused)) ForEachBar([state](LScrollBar& bar) { bar.ChangeState(state); });
      break;
    default: break;
  }
  switch (state) {
    case LPaneState::kFocus: StartEditing(); break;
    case LPaneState::kUnfocus: EndEditing(true); break;
    case LPaneState::kNotShown: EndEditing(false); break;
    case LPaneState::kShown: StartEditing(); break;
    case LPaneState::kPlaced:
      if (m_editor) {
        if (CanEdit()) {
          m_editor->SetFrame(m_editor->EditArea(), TextRect());
        } else {
          ChangeState(LPaneState::kUnfocus);
        }
      } else {
        StartEditing();
      }
      break;
    case LPaneState::kShow:
    case LPaneState::kHide:
      InvalFrameBand();
      StartEditing();
      break;
    case LPaneState::kActivate:
    case LPaneState::kDeactivate:
    case LPaneState::kKeyWindow:
    case LPaneState::kNotKeyWindow: InvalFrameBand(); break;
    case LPaneState::kRelayout: {
      ChangeState(LPaneState::kUnfocus);
      Relayout();
      const CLRegion area = CLRegion::Create(Frame());
      InvalRect(area, area);
      break;
    }
    default: break;
  }
  if (state == LPaneState::kFocus || state == LPaneState::kUnfocus) InvalFrameBand();
  UpdateEditorEnabled();
}

void LEditText::StartEditing() {
  // A pane that took the focus while it could not edit (its window not on
  // screen yet) starts editing as soon as it can.
  if (m_editor || !HasFlags(kFocused) || !CanEdit()) return;
  MakeEditor();
  if (!m_editor) return;
  m_editor->Show();
  m_editor->SetScroll(m_scroll);
  Relayout();
}

void LEditText::InvalFrameBand() {
  if (!ParentPane() || !HasFlags(kShown) || (m_options & kFrameless) != 0) return;
  CLRect band = Frame();
  band.Inset(-kFrameBand, -kFrameBand);
  const CLRegion area = CLRegion::Create(band);
  ParentPane()->InvalRect(area, area);
}

void LEditText::FrameChanged(const CLRect& old_frame) {
  if (old_frame == Frame()) return;
  PlaceBars();
  Relayout();
  if (m_editor) {
    CLRect edit_area = Frame();
    if ((m_options & kFrameless) == 0) edit_area.Inset(1, 1);
    m_editor->SetFrame(edit_area, TextRect());
  }
  if (ParentPane() && HasFlags(kVisible | kShown)) {
    CLRect before = old_frame;
    before.Inset(-kFrameBand, -kFrameBand);
    CLRect after = Frame();
    after.Inset(-kFrameBand, -kFrameBand);
    CLRegion area = CLRegion::Create(before);
    area.Union(after);
    ParentPane()->InvalRect(area, area);
  }
}

bool LEditText::NeedsDraw(const CLRegion& region) const {
  if (m_options & kFrameless) return LPane::NeedsDraw(region);
  if (!IsVisible()) return false;
  CLRect band = Frame();
  band.Inset(-kFrameBand, -kFrameBand);
  return region.IntersectsRect(band);
}

LPane* LEditText::HitTest(CLPoint point) {
  for (LScrollBar* bar : {m_vertical_bar.get(), m_horizontal_bar.get()}) {
    if (LPane* hit = bar ? bar->HitTest(point) : nullptr) return hit;
  }
  return TextRect().Contains(point) ? LPane::HitTest(point) : nullptr;
}

int32_t LEditText::PrefWidth(int32_t hint) {
  const int32_t h = HorizontalMargin();
  switch (hint) {
    case -13: {
      LTextStyle m_width;
      m_width.SetFont(m_font);
      m_width.SetText("M");
      return m_width.GetWidth();
    }
    case -11:
    case -1: return 4 - ((m_options & kNoHorizontalMargin) ? 1 : 0) - ((m_options & kFrameless) ? 1 : 0);
    case -2: return 2 * h + 2 + VerticalBarWidth();
    default: return MeasureText().x + 2 * h + VerticalBarWidth() + 3;
  }
}

int32_t LEditText::PrefHeight(int32_t hint) {
  const int32_t v = VerticalMargin();
  switch (hint) {
    case -12:
    case -10: {
      LTextStyle line;
      line.SetFont(m_font);
      return line.LineHeight() + 2 - ((m_options & kThinVerticalMargin) ? 1 : 0) - ((m_options & kFrameless) ? 1 : 0);
    }
    case -11:
    case -1: return v;
    case -2: return 2 * v + HorizontalBarHeight();
    default: return MeasureText().y + 2 * v + HorizontalBarHeight();
  }
}

void LEditText::Draw(LDrawContext& context) {
  const bool framed = (m_options & kFrameless) == 0 && !m_display_only;
  CLRect inner = Frame();
  if (framed) {
    inner.Inset(1, 1);
    const bool focused = HasFlags(kFocused | kKeyWindow);
    context.DrawListBoxFrame(inner, HasFlags(kActive), focused);
  }
  LFillRect(inner, m_background).Draw(context);
  if (!m_editor) {
    LClipScope clip(context, CLRegion::Create(TextRect()));
    CLRect rect = TextRect();
    rect.Offset(-m_scroll.x, -m_scroll.y);
    DrawText(context, rect);
  }
  ForEachBar([&](LScrollBar& bar) { bar.Draw(context); });
}

bool LEditText::TabFocus(bool /*backward*/, bool /*restart*/) {
  if (!CanEdit()) return false;
  RequestFocus();
  if (HasFlags(kFocused) && m_editor) m_editor->SelectAll();
  return false;
}

void LEditText::MakeEditor() {
  LTextEditor::Options options;
  options.line_mode = m_mode;
  options.font = m_font;
  options.secure = (m_options & kPassword) != 0;
  options.read_only = m_locked;
  options.input = InputKind();
  options.mouse_to_pane = TakesMouseWhileEditing();
  CLRect edit_area = Frame();
  if ((m_options & kFrameless) == 0) edit_area.Inset(1, 1);
  m_editor = std::make_unique<LTextEditor>(
      *this, edit_area, TextRect(), [this](std::string& text) { return FilterInsertion(text); }, options);
  m_editor->SetBackgroundColor(m_background);
  m_editor->SetTextColor(m_text_color);
  m_editor->SetText(m_text);
}

void LEditText::TakeEditorText() {
  if (!m_editor) return;
  m_text = m_editor->GetText();
  m_scroll = m_editor->GetScroll();
  m_editor.reset();
}

void LEditText::DrawText(LDrawContext& context, const CLRect& rect) {
  m_style.SetMode(LayoutModeOf(m_mode));
  m_style.SetFont(m_font);
  m_style.SetColor(m_text_color);
  m_style.SetText(DisplayText());
  m_style.SetRect(rect);
  m_style.Draw(context);
}

CLPoint LEditText::MeasureText() {
  LTextStyle style;
  style.SetMode(LayoutModeOf(m_mode));
  style.SetFont(m_font);
  if (m_editor && (m_options & kPassword) == 0) {
    style.SetText(m_editor->GetText());
  } else {
    style.SetText(DisplayText());
  }
  const int32_t width = style.GetWidth();
  const int32_t height =
      m_mode == 2 ? style.HeightForWidth(Saturate32(TextRect().Width())) : style.GetHeight();
  return {width, height};
}

bool LEditText::IsCharAllowed(uint8_t /*byte*/) { return true; }

bool LEditText::FilterInsertion(std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  ForEachCharacter(text, [&](std::string_view character) {
    for (char byte : character) {
      if (!IsCharAllowed(static_cast<uint8_t>(byte))) return;
    }
    kept.append(character);
  });
  if (kept != text) text = std::move(kept);
  return !text.empty();
}

void LEditText::Changed() { LMessage(LEditText_Change, this, Parent()).Send(); }

void LEditText::Unfocused() { LMessage(LEditText_Unfocused, this, Parent()).Send(); }

void LEditText::EndEditing(bool unfocused) {
  if (!m_editor) return;
  TakeEditorText();
  InvalTextRect(true);
  if (unfocused) Unfocused();
}

void LEditText::InvalTextRect(bool erase) {
  const CLRegion area = CLRegion::Create(TextRect());
  InvalRect(area, erase ? area : CLRegion());
}

void LEditText::Relayout() {
  if (m_editor) m_scroll = m_editor->GetScroll();
  if (!m_vertical_bar && !m_horizontal_bar) return;
  const CLPoint extent = MeasureText();
  const CLRect visible = TextRect();
  LTextStyle line;
  line.SetFont(m_font);
  const int64_t line_height = line.LineHeight();
  if (m_vertical_bar) {
    const int64_t shown = visible.Height();
    m_vertical_bar->SetValues(m_editor ? m_scroll.y : m_vertical_bar->GetValue(), 0,
                              Saturate32(std::max<int64_t>(0, extent.y - shown)),
                              Saturate32(std::max<int64_t>(1, shown - line_height)));
  }
  if (m_horizontal_bar) {
    const int64_t shown = visible.Width();
    m_horizontal_bar->SetValues(m_editor ? m_scroll.x : m_horizontal_bar->GetValue(), 0,
                                Saturate32(std::max<int64_t>(0, extent.x - shown) + 2),
                                Saturate32(std::max<int64_t>(1, shown - line_height)));
  }
  // The idle text shows what the bars show.
  if (!m_editor) {
    if (m_vertical_bar) m_scroll.y = m_vertical_bar->GetValue();
    if (m_horizontal_bar) m_scroll.x = m_horizontal_bar->GetValue();
  }
}

void LEditText::UpdateEditorEnabled() {
  if (!m_editor) return;
  const bool enabled = HasFlags(kFocused | kKeyWindow);
  m_editor->SetEnabled(enabled);
  if (enabled) m_editor->Focus();
}

CPasswordEdit::CPasswordEdit(LHandler* owner, LPane* parent, bool letters_and_digits_only)
    : CAsciiEditText(owner, parent, 0, kPassword), m_letters_and_digits_only(letters_and_digits_only) {}

void CPasswordEdit::SetTextQuiet(std::string_view text) {
  m_quiet = true;
  SetText(text);
  m_quiet = false;
}

bool CPasswordEdit::IsCharAllowed(uint8_t byte) {
  if (!m_letters_and_digits_only) return true;
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

void CPasswordEdit::Changed() {
  if (m_letters_and_digits_only && !m_quiet) {
    const std::string text = GetText();
    std::string kept;
    for (char byte : text) {
      if (IsCharAllowed(static_cast<uint8_t>(byte))) kept.push_back(byte);
    }
    if (kept != text) SetText(kept);
  }
  LEditText::Changed();
}

CLatentEditText::CLatentEditText(LHandler* owner, LPane* parent, uint32_t mode)
    : LEditText(owner, parent, mode, kFrameless), m_timer(this) {
  SetOpaque(false);
}

CLatentEditText::~CLatentEditText() { m_timer.Stop(); }

LMessage CLatentEditText::Handle(const LMessage& in) {
  if (in.Is(LMouse_Click) && !HasFlags(kFocused)) {
    LMouseState* mouse = LMouseState::Instance();
    const LTicks when = mouse ? mouse->LastClickTime() : LTicks::Now();
    const uint32_t interval = mouse ? mouse->DoubleClickInterval() : LMouseState::kDefaultDoubleClickMs;
    const bool slow = !m_has_click || when - m_last_click >= static_cast<int32_t>(interval);
    m_has_click = true;
    m_last_click = when;
    m_click_event = mouse ? mouse->Event() : nullptr;
    if (mouse) m_click_where = mouse->Location();
    if (slow) {
      LMessage(CLatentEditText_Click, this, Parent()).Send();
    } else {
      m_timer.Stop();  // a double click never starts editing
    }
    return LMessage::Retarget(in, Parent());
  }
  if (in.Is(CLatentEditText_Click) && in.Origin() == this) {
    m_timer.Start(kSlowClickMs);
    return LMessage::Empty();
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_timer) {
    LMouseState* mouse = LMouseState::Instance();
    const bool still_that_click = mouse && mouse->Event() == m_click_event &&
                                  mouse->LastClickTime() == m_last_click && mouse->Location() == m_click_where;
    if (still_that_click && CanEdit()) return LMessage(LPane_ReqFocus, this, Parent());
    return LMessage::Empty();
  }
  if (in.Is(LMouse_Cursor) && !HasFlags(kFocused)) return LPane::Handle(in);
  return LEditText::Handle(in);
}

void CLatentEditText::StateChanged(LPaneState state) {
  LEditText::StateChanged(state);
  if ((state == LPaneState::kFocus || state == LPaneState::kUnfocus) && ParentPane()) {
    const CLRegion area = CLRegion::Create(Frame());
    ParentPane()->InvalRect(area, area);
  }
}

void CLatentEditText::Draw(LDrawContext& context) {
  if (HasFlags(kFocused)) {
    LEditText::Draw(context);
    return;
  }
  LClipScope clip(context, CLRegion::Create(TextRect()));
  DrawText(context, TextRect());
}
