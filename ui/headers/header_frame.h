// Header frames: a row of clickable labels (response texts) and separators,
// such as the column heads above a module's list. Items are placed at given
// x positions, aligned left, centred or right, and never overlap: arranging
// sorts the shown items by left edge (stable), gives each its preferred
// width and cuts it at the next item's left edge, keeping every item at
// least one pixel wide. A selectable header keeps one item selected, drawn on
// its fill colour in the highlight text colour.
// Messages: a click on a label becomes "CRespText_Click" to the header; a
// selectable header selects the item and tells its owner
// ("CHeaderFrame_Selected", origin the header); otherwise the click goes back
// to the item, which sends it on as a plain "LMouse_Click". Whoever lays out
// the columns hears "CHeaderFrame_Place" (origin the header) after every move
// or size change of the header.
// The header owns its items; they go with it.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/containers/handle.h"
#include "foundation/runtime/message.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/font.h"
#include "ui/frames/frame.h"
#include "ui/panes/text_pane.h"

QV_EVENT(CRespText_Click);
QV_EVENT(CHeaderFrame_Selected);
QV_EVENT(CHeaderFrame_Place);

// Item alignments of a header.
inline constexpr uint32_t kHeaderAlignLeft = 0;
inline constexpr uint32_t kHeaderAlignCenter = 1;
inline constexpr uint32_t kHeaderAlignRight = 2;

// A text label that takes clicks. A non-zero style always draws the fill.
class CRespText : public LTextPane {
 public:
  CRespText(LHandler* owner, LPane* parent, uint8_t style);

  bool IsSelected() const noexcept { return m_selected; }
  // On a change, the text takes the highlight colour (or its default) and
  // the frame is redrawn.
  void SetSelected(bool selected);
  void SetFillColor(const LHandle<LColorSpec>& color);
  uint8_t Style() const noexcept { return m_style; }

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;

 private:
  const uint8_t m_style;
  bool m_selected = false;
  LHandle<LColorSpec> m_fill = LColorSpec::FromIndex(3);
};

class CHeaderFrame : public LFrame {
 public:
  // The parent is also the owner. `alignment` (kHeaderAlign...) and `style`
  // go to every new item.
  CHeaderFrame(LPane* parent, uint32_t alignment, bool selectable, uint8_t item_style);
  ~CHeaderFrame() override;

  // A label with the header's alignment and style, 1 x 1 at the origin.
  CRespText* AddItem(std::string_view text, const LFont& font);
  // A separator at the origin, at its preferred size.
  LPane* AddSeparator();
  // Deletes every item; nothing is selected.
  void RemoveAllItems();
  uint32_t ItemCount() const noexcept { return static_cast<uint32_t>(m_items.size()); }
  // Item n (counting all items), or null.
  LPane* Item(int32_t n) const noexcept;
  // Item n as a label, or null (a separator, or no such item).
  CRespText* TextItem(int32_t n) const noexcept;

  void ShowItem(int32_t n, bool show);
  // SetItemTextWith, only for a shown item.
  void SetItemText(int32_t n, std::string_view text);
  // Each re-places the item by its alignment when the value really changed.
  void SetItemTitle(int32_t n, std::string_view text);
  virtual void SetItemFont(int32_t n, const LFont& font);
  // A shown item at x: started there (alignment 0), centred on it (1) or
  // ended there (2), across the header's full height; it keeps the
  // alignment; then the items are arranged.
  void PlaceItem(int32_t n, int32_t x, uint32_t alignment);
  // See the header comment.
  void Arrange();

  // False when n is already selected. Otherwise the previous item is
  // deselected, n is selected when it is a shown label (else nothing is)
  // and the answer is true.
  bool Select(int32_t n);
  int32_t Selected() const noexcept { return m_selected; }
  bool IsSelectable() const noexcept { return m_selectable; }

  // Who hears "CHeaderFrame_Place"; null for nobody.
  void SetPlaceTarget(LHandler* target) noexcept { m_place_target = target; }

  LMessage Handle(const LMessage& in) override;
  void StateChanged(LPaneState state) override;
  void FrameChanged(const CLRect& old_frame) override;
  // The largest preferred height among the items.
  int32_t PrefHeight(int32_t hint) override;

 protected:
  // How a kind of header sets an item's text; re-placing by alignment here.
  virtual void SetItemTextWith(CRespText& item, std::string_view text);
  // Re-places an item whose width changed, keeping its left edge, centre or
  // right edge by its alignment; then arranges.
  void Replace(LPane& item, uint32_t alignment);
  void SendPlace();
  const std::vector<std::unique_ptr<LPane>>& Items() const noexcept { return m_items; }

 private:
  void Adopt(LPane& item);

  std::vector<std::unique_ptr<LPane>> m_items;
  const uint32_t m_alignment;
  const bool m_selectable;
  const uint8_t m_item_style;
  int32_t m_selected = -1;
  LHandler* m_place_target = nullptr;
};
