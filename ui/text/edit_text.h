// Edit-text panes: the framework's text entry. An edit text draws its own
// frame and text while idle and hands the editing to a native text field
// (ui/text/text_editor.h) only while it has the keyboard focus: focus (state
// 10) makes the editor (or, when the pane cannot edit yet, the first of
// codes 0, 4 and 8 after which it can), unfocus (11) takes its text back,
// removes it and sends "LEditText_Unfocused" once; leaving the screen (5)
// removes it without that message.
// Options (fixed at construction): 0x1 no horizontal margin from the frame,
// 0x2 one pixel less vertical margin, 0x4 password (drawn as one "*" per
// character, the field shows no characters), 0x8 frameless, 0x10 scroll
// bars. Modes: 1 several lines, 2 several lines wrapped, any other one line.
// The text rectangle is the frame inset by the margins h = (no 0x1) + (no
// 0x8) and v = (0x8 ? 1 : 2) - (0x2 ? 1 : 0).
// Keys while editing ("LKeyboard_Down", after the editor saw it): the key
// goes to the field (pass-through cleared, consumed) when it is a left or
// right arrow with a modifier or with not all the text selected; an up or
// down arrow with a modifier, or in modes 1 and 2 with not all selected;
// Enter, Return or line feed in modes 1 and 2; Backspace or Delete always;
// Tab in mode 1. Any other key is first offered to the parents as
// "LEditText_Down" (a dialog takes Return for its default button): when a
// parent consumes it, the key is kept from the field and consumed; else it
// goes on to the pane's parents.
// Insertions are filtered by FilterInsertion: by default a character is kept
// only when IsCharAllowed accepts every byte of it, and an insertion with
// nothing left is refused.
// A click in the text rectangle asks for the focus and hands the click to
// the new editor; the pointer over the text rectangle is the I-beam. A latent edit text (CLatentEditText) looks like a label and
// starts editing only after a slow single click: a double click never does.
// Messages sent (origin the pane, to its owner): "LEditText_Down",
// "LEditText_Change", "LEditText_Unfocused", "LPane_ReqFocus";
// "CLatentEditText_Click" from a latent edit text.
// Scroll bars (option 0x10): a text of several lines gets a vertical bar,
// and one that does not wrap a horizontal bar too; they lie inside the frame
// (inset by 1, 0 when frameless) along the right and bottom edges, and the
// text rectangle gives up their room. The bars follow the text: value the
// scroll position, maximum the text's extent beyond the visible one (plus 2
// across), page the visible extent less a line (at least 1); a line step is
// a line of text. A bar's change scrolls the editor, or the idle text. The
// wheel scrolls a text of several lines (the larger delta decides the
// direction; wrapped text only vertically) within the text's extent, through
// the bars when there are any. The idle text is drawn at the scroll
// position the editor last had.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/containers/handle.h"
#include "foundation/runtime/message.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/ticks.h"
#include "foundation/runtime/timer.h"
#include "platform/text/native_text_field.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/font.h"
#include "ui/draw/text_style.h"
#include "ui/controls/scroll_bar.h"
#include "ui/panes/pane.h"
#include "ui/text/text_editor.h"

QV_EVENT(LEditText_Down);
QV_EVENT(LEditText_Change);
QV_EVENT(LEditText_Unfocused);
QV_EVENT(CLatentEditText_Click);

class LEditText : public LPane {
 public:
  static constexpr uint32_t kNoHorizontalMargin = 0x1;
  static constexpr uint32_t kThinVerticalMargin = 0x2;
  static constexpr uint32_t kPassword = 0x4;
  static constexpr uint32_t kFrameless = 0x8;
  static constexpr uint32_t kScrollBars = 0x10;
  static constexpr int32_t kFrameBand = 4;  // the idle frame's band around the pane

  LEditText(LHandler* owner, LPane* parent, uint32_t mode = 0, uint32_t options = 0);
  // Leaves the window (state 1), then ends the editing.
  ~LEditText() override;

  // The editor's text while editing, else the stored text.
  std::string GetText();
  void SetText(std::string_view text);
  // A different font; while editing the editor is made again.
  void SetTextStyle(const LFont& font);
  // Null: standard colour 6.
  void SetBackColor(const LHandle<LColorSpec>& color);
  // Null: the platform's text colour.
  void SetTextColor(const LHandle<LColorSpec>& color);
  // A locked pane loses the focus; the editor is read-only.
  void SetLocked(bool locked);
  // Display-only: no editor, no frame, no mouse, redrawn without erasing.
  void SetDisplayOnly(bool display_only);
  void SelectAll();
  // Selects `length` characters from `start` while editing.
  void SetSelection(size_t start, size_t length);
  // Asks for the focus, or selects all when the pane has it in the key window.
  void Activate();

  uint32_t Mode() const noexcept { return m_mode; }
  uint32_t Options() const noexcept { return m_options; }
  bool IsLocked() const noexcept { return m_locked; }
  bool IsDisplayOnly() const noexcept { return m_display_only; }
  const LFont& TextFont() const noexcept { return m_font; }
  const LHandle<LColorSpec>& BackColor() const noexcept { return m_background; }
  const LHandle<LColorSpec>& TextColor() const noexcept { return m_text_color; }
  LTextEditor* Editor() const noexcept { return m_editor.get(); }
  LScrollBar* VerticalBar() const noexcept { return m_vertical_bar.get(); }
  LScrollBar* HorizontalBar() const noexcept { return m_horizontal_bar.get(); }
  // The scroll position of the text (the editor's while editing).
  CLPoint ScrollPosition();
  bool IsEditing() const noexcept { return m_editor != nullptr; }
  // Not display-only, visible and shown, not click-through, and the text
  // rectangle meets the visible clip.
  bool CanEdit();
  // The frame inset by the margins (parent coordinates).
  CLRect TextRect() const;
  int32_t HorizontalMargin() const noexcept;
  int32_t VerticalMargin() const noexcept;
  // The idle text as drawn: "*" for each character of a password.
  std::string DisplayText() const;

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  bool NeedsDraw(const CLRegion& region) const override;
  LPane* HitTest(CLPoint point) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;
  bool TabFocus(bool backward, bool restart) override;

 protected:
  // Makes the editor over the text rectangle with the pane's settings.
  virtual void MakeEditor();
  // Stores the editor's text and removes the editor.
  virtual void TakeEditorText();
  virtual void DrawText(LDrawContext& context, const CLRect& rect);
  // Width and height of the text (wrapped at the text width in mode 2).
  virtual CLPoint MeasureText();
  virtual bool IsCharAllowed(uint8_t byte);
  // Rewrites a proposed insertion; false refuses it.
  virtual bool FilterInsertion(std::string& text);
  virtual void Changed();
  virtual void Unfocused();
  // What an input method should offer while editing.
  virtual platform::TextInputKind InputKind() const { return platform::TextInputKind::kText; }
  // Whether the pane keeps the mouse while the native field edits its text:
  // the field then lets every button through to the pane instead of placing
  // its caret and selecting by itself.
  virtual bool TakesMouseWhileEditing() const { return false; }

  // Ends the editing: the text is kept, the editor goes; `unfocused` sends
  // "LEditText_Unfocused" too.
  void EndEditing(bool unfocused);
  void InvalTextRect(bool erase);
  void Relayout();

 private:
  LMessage HandleKeyDown(const LMessage& in);
  LMessage HandleClick(const LMessage& in);
  bool IsMouseInText();
  // Scrolls a text of several lines by the mouse state's wheel deltas; true
  // when the position changed.
  bool ScrollByWheel();
  // Scrolls the editor (or the idle text) to `position`.
  void ScrollTo(CLPoint position);
  // Places the bars inside the frame.
  void PlaceBars();
  int32_t VerticalBarWidth() const;
  int32_t HorizontalBarHeight() const;
  void ForEachBar(const std::function<void(LScrollBar&)>& visit) const;
  void UpdateEditorEnabled();
  void StartEditing();
  void InvalFrameBand();

  const uint32_t m_mode;
  const uint32_t m_options;
  std::string m_text;
  std::unique_ptr<LTextEditor> m_editor;
  LFont m_font;
  LHandle<LColorSpec> m_background;
  LHandle<LColorSpec> m_text_color;
  bool m_locked = false;
  bool m_display_only = false;
  CLPoint m_scroll;  // the idle text's scroll position
  LTextStyle m_style;
  std::unique_ptr<LScrollBar> m_vertical_bar;
  std::unique_ptr<LScrollBar> m_horizontal_bar;
};

// An edit text whose field asks the input method for Latin text (the base
// of numeric fields). There is no portable way to switch the keyboard's
// input source, so it only sets the hint.
class CAsciiEditText : public LEditText {
 public:
  using LEditText::LEditText;

 protected:
  platform::TextInputKind InputKind() const override { return platform::TextInputKind::kLatin; }
};

// A one-line password field: the field hides what is typed, the idle text
// is one "*" per character. With letters-and-digits-only it takes only ASCII
// letters and digits, and every change cuts the text down to them (except
// while SetTextQuiet sets it).
class CPasswordEdit : public CAsciiEditText {
 public:
  CPasswordEdit(LHandler* owner, LPane* parent, bool letters_and_digits_only);

  void SetTextQuiet(std::string_view text);

 protected:
  bool IsCharAllowed(uint8_t byte) override;
  void Changed() override;

 private:
  const bool m_letters_and_digits_only;
  bool m_quiet = false;
};

// An edit text that looks like a label (frameless, not opaque, no frame while
// unfocused) and starts editing after a slow single click: a click on the
// unfocused pane sends "CLatentEditText_Click" unless it is the second of a
// double click (which stops the waiting timer); the click then goes on to the
// parents. When "CLatentEditText_Click" comes back unconsumed, a 500 ms timer
// starts; when it expires and the mouse state's last event is still that
// click (same event, same place), the pane asks for the focus.
class CLatentEditText : public LEditText {
 public:
  static constexpr uint32_t kSlowClickMs = 500;

  CLatentEditText(LHandler* owner, LPane* parent, uint32_t mode = 0);
  ~CLatentEditText() override;

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void Draw(LDrawContext& context) override;

  bool IsWaiting() const noexcept { return !m_timer.IsStopped(); }

 private:
  LTimer m_timer;
  bool m_has_click = false;
  LTicks m_last_click;
  const platform::NativeEvent* m_click_event = nullptr;  // not owned: compared only
  LMousePoint m_click_where;
};
