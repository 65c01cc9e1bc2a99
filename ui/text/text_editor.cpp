/*
 * Turns calls from the owning pane into calls on one native field, and turns the field's callbacks
 * into messages, key deliveries and menu keys. The field is made in the constructor with this
 * object as its listener, so callbacks arrive here and go on to the owner or its window's focus
 * target. Setters pass straight through and are skipped when there is no field. Only the
 * rectangles, the last known scroll position and the changed flag are kept here; text and
 * selection are read from the field each time.
 */
#include "ui/text/text_editor.h"

#include <utility>

#include "foundation/runtime/mouse_state.h"
#include "platform/input/cursor.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/text_style.h"
#include "ui/frames/frame.h"
#include "ui/menus/menu_bar.h"
#include "ui/panes/draw_env.h"
#include "ui/panes/key_state.h"
#include "ui/panes/pane.h"
#include "ui/text/edit_commands.h"
#include "ui/windows/window.h"

namespace {

constexpr uint8_t kEscape = 27;

}  // namespace

LTextEditor::LTextEditor(LPane& owner, const CLRect& edit_area, const CLRect& text_rect, Filter filter,
                         const Options& options)
    : LHandler(&owner), m_owner(owner), m_filter(std::move(filter)), m_edit_area(edit_area), m_text_rect(text_rect) {
  platform::TextFieldSpec desc;
  desc.line_mode = options.line_mode;
  desc.font = options.font.PlatformFont();
  desc.secure = options.secure;
  desc.read_only = options.read_only;
  desc.rich_text = options.rich_text;
  desc.input = options.input;
  desc.mouse_to_pane = options.mouse_to_pane;
  LWindow* window = m_owner.NativeWindow();
  // The field gets this object as its listener, so the filter and rectangles are initialized
  // before it is made. It is declared last and therefore destroyed first, while they still exist.
  m_field = platform::SystemTextFields().CreateTextField(window ? window->Native() : nullptr, desc, *this);
  PlaceField();
}

LTextEditor::~LTextEditor() = default;

bool LTextEditor::HandleFirst(const LMessage& in) {
  if (in.Is(LKeyboard_Char)) {
    LKeyState* keys = LKeyState::Instance();
    // Without a key state, or for Escape, the pass-through flag stays as it was and the pane
    // handles the character.
    if (!keys || keys->Character() == kEscape) return false;
    keys->SetPassThrough(false);
    return true;
  }
  if (in.Is(LMouse_Cursor)) {
    platform::SetCursorShape(platform::CursorShape::kIBeam);
    return true;
  }
  // Other handlers on the way add their commands: never consumed.
  EnableEditCommands(in, [this](platform::TextFieldCommand command) { return CanPerform(command); });
  if (const std::optional<platform::TextFieldCommand> command = SelectedEditCommand(in)) {
    Perform(*command);
    return true;
  }
  return false;
}

std::string LTextEditor::GetText() {
  m_changed = false;
  return m_field ? m_field->Text() : std::string();
}

void LTextEditor::SetText(std::string_view text) {
  m_changed = false;
  if (m_field) m_field->SetText(text);
}

void LTextEditor::SetFrame(const CLRect& edit_area, const CLRect& text_rect) {
  m_edit_area = edit_area;
  m_text_rect = text_rect;
  PlaceField();
}

void LTextEditor::Show() {
  if (m_field) m_field->SetVisible(true);
}

void LTextEditor::SetEnabled(bool enabled) {
  if (m_field) m_field->SetEnabled(enabled);
}

void LTextEditor::Focus() {
  if (m_field) m_field->Focus();
}

void LTextEditor::Click() {
  LMouseState* mouse = LMouseState::Instance();
  LWindow* window = m_owner.NativeWindow();
  if (!m_field || !mouse) return;
  CLPoint corner;
  if (window) {
    const CLRect content = window->GetContentRectGlobal();
    corner = {content.left, content.top};
  }
  const LMousePoint where = mouse->Location();
  // Global to content coordinates: a pointer at x 500 with the content's left edge at 120 gives
  // 380. The subtraction is done in 64 bits so that extreme coordinates cannot overflow before
  // they are narrowed.
  m_field->Click({Saturate32(int64_t{where.x} - corner.x), Saturate32(int64_t{where.y} - corner.y)});
}

void LTextEditor::SelectAll() {
  if (m_field) m_field->SelectAll();
}

void LTextEditor::SetSelection(size_t start, size_t length) {
  if (m_field) m_field->SetSelection({start, length});
}

platform::TextSelection LTextEditor::GetSelection() const {
  return m_field ? m_field->Selection() : platform::TextSelection{};
}

bool LTextEditor::IsAllSelected() const {
  if (!m_field) return true;
  const platform::TextSelection selection = m_field->Selection();
  // Counts characters, not bytes, to match the selection's units. An empty text counts as all
  // selected, since 0 equals 0.
  return selection.start == 0 && selection.length == platform::CountTextCharacters(m_field->Text());
}

CLPoint LTextEditor::GetScroll() {
  if (m_field) m_scroll = FromPlatform(m_field->Scroll());
  return m_scroll;
}

void LTextEditor::SetScroll(CLPoint position) {
  // Compares with the position last read or set here; GetScroll brings that up to date after the
  // field has scrolled by itself.
  if (position == m_scroll) return;
  m_scroll = position;
  if (m_field) m_field->SetScroll(ToPlatform(position));
}

void LTextEditor::SetFont(const LFont& font) {
  if (m_field) m_field->SetFont(font.PlatformFont());
}

void LTextEditor::SetBackgroundColor(const LHandle<LColorSpec>& color) {
  if (m_field) m_field->SetBackgroundColor(ToPlatformColor(LColorSpec::ToColor(color).Get()));
}

void LTextEditor::SetTextColor(const LHandle<LColorSpec>& color) {
  if (!m_field) return;
  if (color) {
    m_field->SetTextColor(LTextStyle::TextColor(color));
  } else {
    m_field->SetTextColor(std::nullopt);
  }
}

void LTextEditor::SetReadOnly(bool read_only) {
  if (m_field) m_field->SetReadOnly(read_only);
}

bool LTextEditor::CanPerform(platform::TextFieldCommand command) const {
  return m_field && m_field->CanPerform(command);
}

void LTextEditor::Perform(platform::TextFieldCommand command) {
  if (m_field) m_field->Perform(command);
}

// Without a filter every insertion is accepted unchanged; a filter edits the string in place.
bool LTextEditor::FilterInsertion(std::string& text) { return !m_filter || m_filter(text); }

bool LTextEditor::OnCommandKey(platform::KeyEvent event) {
  LKeyState* keys = LKeyState::Instance();
  LWindow* window = m_owner.NativeWindow();
  LFrame* frame = window ? window->GetFrame() : nullptr;
  if (!keys) return false;
  // The delivery may end the editing and destroy this editor: only the key
  // state is read afterwards.
  LHandler* target = frame ? static_cast<LHandler*>(frame->FocusTarget()) : &m_owner;
  if (!target) target = &m_owner;
  // The scope lasts through the delivery and is built from the local window pointer, so it does
  // not depend on this editor surviving.
  const LWindow::InputScope scope(window);
  if (!keys->DeliverKeyDown(std::move(event), target, window)) return false;
  return !keys->PassThrough();
}

bool LTextEditor::OnKeyEquivalent(const platform::KeyEvent& event) {
  const std::string& key = event.characters_ignoring_modifiers;
  // Only a single byte can be a menu key: an empty string or a multi-byte character is declined.
  if (key.size() != 1) return false;
  const LWindow::InputScope scope(m_owner.NativeWindow());
  return PerformMenuKey(static_cast<uint8_t>(key.front()), event.modifiers);
}

void LTextEditor::OnTextChanged() {
  // Set before sending, because a receiver that reads the text clears the flag again. Nothing here
  // is touched after the send.
  m_changed = true;
  LMessage(CEditText_Change, this, &m_owner).Send();
}

void LTextEditor::OnScrolled() { LMessage(CEditText_Scroll, this, &m_owner).Send(); }

void LTextEditor::PlaceField() {
  if (!m_field) return;
  LDrawEnv env;
  // Origin and clip are read afresh at each call, so a pane that moves or is clipped differently
  // must call SetFrame again, even with the same rectangles.
  m_owner.GetDrawEnv(env);
  CLRect field = m_text_rect;
  field.Offset(env.origin.x, env.origin.y);
  CLRect clip = field;
  // A null clip region gives an empty clip. Otherwise the region's bounds cut the field: one
  // spanning x 60 to 160 under bounds ending at 140 is clipped to 60 to 140, while its frame keeps
  // the full width.
  if (env.clip.IsNull()) {
    clip = {};
  } else {
    clip.Intersect(env.clip.Bounds());
  }
  m_field->SetFrame(ToPlatform(field), ToPlatform(clip));
}
