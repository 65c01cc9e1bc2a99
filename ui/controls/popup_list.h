// The native pop-up list: a list of text items (an empty text is a
// separator) of which one is chosen, and the title pane that labels it.
// Adding: with the sorted style the item goes before the first item whose
// text compares greater byte by byte, else at the end; an item added at or
// before the chosen one leaves the same item chosen. An extra item
// (SetExtraItem) stands at an index of its own choosing (an entry the
// offered items lack, say) and replaces the extra item set before it.
// Choosing: the user's choice is offered to the parent as "LStdCtl_Selected"
// while the list still shows the item chosen before; when that message
// comes back unconsumed the choice is taken, and the message becomes
// "LPopupList_Changed" (origin the list, receiver its parent) when it chose
// another item. A parent that consumes the selection keeps the old choice.
// Select holds the index to the items (nothing is chosen in an empty list).
// The title pane: the first title pane (ui/panes/title_pane.h) that
// announces itself to the list with "LTitlePane_Constructing" is the list's
// title until it sends "LTitlePane_Destructing".
// Preferred sizes: width hint -3 36, -13 the width of "M"; with the fixed
// width style 36; else the widest item + 36 or the platform's width,
// whichever is wider. Height hints -12 and -10 the text baseline at the
// current and the preferred height, -11 and -1 1, any other the platform's
// height (a text line + 4 when it gives none). Its shape reaches 1 pixel
// beyond its frame left and right and 2 above and below.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/text/lstr.h"
#include "ui/controls/std_ctl.h"
#include "ui/panes/title_pane.h"  // LTitlePane_Constructing, LTitlePane_Destructing

QV_EVENT(LPopupList_Changed);

class LPopupList : public LStdCtl {
 public:
  static constexpr uint32_t kSorted = 0x1;
  static constexpr uint32_t kFixedWidth = 0x2;

  explicit LPopupList(LPane* parent, const CNativeCtlSpec& desc = {}, uint32_t style = 0);

  void AddItem(std::string_view text);
  // No items, nothing chosen, no extra item.
  void RemoveAll();
  // Puts `text` in at `index` (held to the items) as the extra item, taking
  // out the one set before; a negative index only takes it out.
  void SetExtraItem(int32_t index, std::string_view text);
  int32_t CountItems() const;
  // Empty past the end.
  LStr GetItemText(int32_t index) const;
  // The first item whose text is exactly `text`; -1 when none.
  int32_t FindItem(std::string_view text) const;
  // -1 when nothing is chosen.
  int32_t GetSelection() const noexcept { return m_selection; }
  // Chooses the item at `index` held to 0 .. count - 1 and answers the index
  // chosen (-1 for an empty list, which chooses nothing).
  int32_t Select(int32_t index);
  uint32_t Style() const noexcept { return m_style; }
  LPane* TitlePane() const noexcept { return m_title_pane; }

  LMessage Handle(const LMessage& in) override;
  int32_t PrefWidth(int32_t hint) override;
  int32_t PrefHeight(int32_t hint) override;

 protected:
  CLRect Shape() const override;
  void Action() override;

 private:
  static constexpr int32_t kNoChoice = -2;

  // Puts the item in at `index` and keeps the chosen item chosen.
  void InsertAt(int32_t index, std::string_view text);

  const uint32_t m_style;
  int32_t m_selection = -1;
  int32_t m_choice = kNoChoice;  // the user's choice while its selection is offered
  int32_t m_extra = -1;          // the index of the extra item
  LPane* m_title_pane = nullptr;
};
