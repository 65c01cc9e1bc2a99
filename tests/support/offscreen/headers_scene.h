// The headers scene that quorvane-shot grabs ("headers") and the header
// frame's offscreen test checks: in a 320 x 160 window, a selectable header
// ("Channel" selected, "Level") above a pane divider whose two panes are text
// lists: channel names (row 2 selected, row 4 dimmed) with a list divider
// over them, and levels. The band between the lists sits under the header's
// second label.
// Header only, so that the test tool and the test build the same panes.
#pragma once

#include <memory>
#include <string>

#include "ui/dividers/list_divider.h"
#include "ui/dividers/pane_divider.h"
#include "ui/frames/frame.h"
#include "ui/headers/header_frame.h"
#include "ui/lists/text_list_pane.h"

namespace headers_scene {

inline constexpr int32_t kWidth = 320;
inline constexpr int32_t kHeight = 160;
inline constexpr CLRect kHeader{10, 10, 310, 28};
inline constexpr CLRect kDivider{10, 28, 310, 150};

class NameList final : public CTextListPane {
 public:
  NameList(LPane* parent, std::string prefix, int32_t preferred)
      : CTextListPane(parent, parent, LListSelTracker::kModeSingle), m_prefix(std::move(prefix)), m_preferred(preferred) {
    SetFont(LFont(platform::FontKind::kSmallSystem));
    SetBackColor(LColorSpec::FromIndex(6));
    InsertColumns(0, 1);
    InsertRows(0, 8);
  }
  void GetCellText(CLPoint cell, std::string& text, bool& dimmed) override {
    text.clear();
    dimmed = !m_prefix.empty() && cell.y == 4;
    if (cell.y >= Rows()) return;  // below the data: background only
    text = m_prefix + std::to_string(m_prefix.empty() ? 255 - 32 * cell.y : cell.y + 1);
  }
  void FrameChanged(const CLRect& old_frame) override {
    SetCellSize(static_cast<int32_t>(Frame().Width()), CellHeight());
    CTextListPane::FrameChanged(old_frame);
  }
  int32_t PrefWidth(int32_t hint) override { return hint < 0 ? 0 : m_preferred; }

 private:
  std::string m_prefix;
  int32_t m_preferred;
};

// A list with a divider over it for its row boundaries.
class DividedList final : public LFrame {
 public:
  DividedList(LPane* parent, std::string prefix, int32_t preferred)
      : LFrame(parent, parent), list(this, std::move(prefix), preferred), divider(this, list) {
    divider.SetOrientation(CListDivider::kRows);
  }
  void FrameChanged(const CLRect& old_frame) override {
    const CLRect area = LocalArea();
    list.SetFrame(area);
    divider.SetFrame(area);
    LFrame::FrameChanged(old_frame);
  }
  int32_t PrefWidth(int32_t hint) override { return list.PrefWidth(hint); }

  NameList list;
  CListDivider divider;
};

// The panes, built in `window` (a window frame); they must go before it.
struct Scene {
  explicit Scene(LFrame& window) : header(&window, kHeaderAlignLeft, true, 0), divider(&window) {
    window.SetBackground(LColorSpec::FromIndex(0));
    header.SetFrame(kHeader);
    const LFont font(platform::FontKind::kSmallSystem);
    header.AddItem("Channel", font);
    header.AddItem("Level", font);
    divider.SetOrientation(CPaneDivider::kSideBySide);
    names = std::make_unique<DividedList>(&divider, "Dimmer ", 180);
    levels = std::make_unique<NameList>(&divider, "", 90);
    divider.SetFrame(kDivider);
    names->list.SelectCell({0, 2});
    header.PlaceItem(0, 4, kHeaderAlignLeft);
    header.PlaceItem(1, divider.GetSplitPos(0) + CPaneDivider::kBand + 4, kHeaderAlignLeft);
    header.Select(0);
  }
  ~Scene() {
    levels.reset();
    names.reset();
  }

  CHeaderFrame header;
  CPaneDivider divider;
  std::unique_ptr<DividedList> names;
  std::unique_ptr<NameList> levels;
};

}  // namespace headers_scene
