// The static text pane: one text with its font, colour, alignment and line
// mode, drawn in the pane's frame. It is click-through, so clicks reach what
// lies beneath.
// Every setter stores its value and, only when it changed, has the frame
// redrawn and erased (when the pane is visible and shown). The text follows
// the user's font choices: fonts are made again after the view preferences
// change, and code 23 redraws the pane in the new font.
// Preferred size hints: width -13 the width of "M" in the pane's font, -11 0,
// any other the natural width of the text (its longest line); height -12 and
// -10 the baseline offset, -11 0, -1 one line, 0 one line for a one-line
// pane and all lines otherwise, a hint of 1 or more on a wrapping pane the
// height of the text wrapped at that width, any other hint as for 0.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/font.h"
#include "ui/draw/text_style.h"
#include "ui/panes/pane.h"

class LTextPane : public LPane {
 public:
  static constexpr int32_t kHintLetterWidth = -13;  // the width of "M"
  static constexpr int32_t kHintNone = -11;         // answers 0
  static constexpr int32_t kHintNaturalWidth = -2;
  static constexpr int32_t kHintBaseline = -10;
  static constexpr int32_t kHintBaselineToo = -12;  // the same as kHintBaseline
  static constexpr int32_t kHintOneLine = -1;

  LTextPane(LHandler* owner, LPane* parent);

  void SetText(std::string_view text);
  void SetFont(const LFont& font);
  void SetColor(const LHandle<LColorSpec>& color);
  void SetAlignment(platform::TextAlign align);
  // Kept for whoever sets it; nothing draws differently by it.
  void SetTextOption(int32_t option);
  // kHanging is one line; kClipped and kWrapped show several lines, the
  // second wrapped at the frame's width.
  void SetLineMode(platform::TextLayoutMode mode);

  const std::string& Text() const noexcept { return m_style.Text(); }
  const LFont& Font() const noexcept { return m_style.Font(); }
  const LHandle<LColorSpec>& Color() const noexcept { return m_style.Color(); }
  platform::TextAlign Alignment() const noexcept { return m_style.Alignment(); }
  int32_t TextOption() const noexcept { return m_text_option; }
  platform::TextLayoutMode LineMode() const noexcept { return m_style.Mode(); }

  void FrameChanged(const CLRect& old_frame) override;
  void StateChanged(LPaneState state) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;
  void Draw(LDrawContext& context) override;

 protected:
  // Where the text goes: the frame by default. Asked again when the frame,
  // the font or the fonts change.
  virtual CLRect TextRect() { return Frame(); }
  // The height of one line in the pane's own font.
  int32_t LineHeight() const { return m_style.LineHeight(); }
  // Puts the text in TextRect() again: for a pane whose text rectangle
  // changes by more than its frame and font.
  void PlaceText() { m_style.SetRect(TextRect()); }

 private:
  bool IsMultiLine() const noexcept { return m_style.Mode() != platform::TextLayoutMode::kHanging; }
  void Changed(bool changed);

  LTextStyle m_style;
  int32_t m_text_option = -1;
};
