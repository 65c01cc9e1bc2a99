// The text list: a list pane whose cells are single lines of text in one
// font. The subclass supplies each cell's text and whether it is dimmed; the
// list fills selected cells with the selection colour (others with its
// background colour, when it has one) and draws the text one space in from
// the cell's left, on a fixed baseline when one is set. Rows are one line of
// the font high; setting a different font measures again, the same font
// does not.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/containers/handle.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/font.h"
#include "ui/draw/text_style.h"
#include "ui/lists/list_pane.h"

class CTextListPane : public LListPane {
 public:
  CTextListPane(LHandler* owner, LPane* parent, uint32_t selection_mode);

  // Measures again only when the font changed.
  void SetFont(const LFont& font);
  const LFont& Font() const noexcept { return m_text.Font(); }
  // 1 or more: the text's baseline lies that far below the cell's top; 0:
  // the text hangs from the cell's top.
  void SetBaseline(int32_t baseline) noexcept { m_baseline = baseline; }
  int32_t Baseline() const noexcept { return m_baseline; }
  // Null: unselected cells are not filled.
  void SetBackColor(const LHandle<LColorSpec>& color) noexcept { m_back_color = color; }
  int32_t TextMargin() const noexcept { return m_text_margin; }
  // The margin plus the text's width in the list's font.
  int32_t TextWidth(std::string_view text);

  // The margin is the width of a space; rows become one line high (the cell
  // width stays).
  virtual void Measure();
  // The text of a cell and whether it is drawn dimmed.
  virtual void GetCellText(CLPoint cell, std::string& text, bool& dimmed) = 0;

  void DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) override;
  // Activation and enabling redraw the selected cells; code 23 measures
  // again and redraws the whole list.
  void StateChanged(LPaneState state) override;
  // With a background colour the list paints every cell, so nothing needs
  // erasing first.
  void InvalRegion(const CLRegion& region) override;

 private:
  int32_t m_baseline = 0;
  int32_t m_text_margin = 0;
  LHandle<LColorSpec> m_back_color;
  LTextStyle m_text;
};
