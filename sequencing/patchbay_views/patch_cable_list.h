// The two jack lists of the Patch bay's cable view: one row of 512 columns,
// one per channel, above (inputs) and below (outputs) the cables. Each cell
// "PBAYCELL" shows the channel number (counted from 1), the jack picture
// "IJACK" and, on the output list while names are shown, the channel's name
// (at most 11 characters, edited in place: each change is a name edit of
// the patch set, merged while the same field is typed into). The layout's
// phase is the list's side ("side" 0 inputs, number above the jack; 1
// outputs, jack above the number and the name); "vwnamw" and "vwnamh" are the
// names flag for the cell's width (both lists, so the columns line up) and
// for its height (the output list only).
// The output list listens to the patch set and shows a renamed channel at
// once. Selection: several columns (the command line and group drags use it).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/lists/cell_list.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"

class CPatchSet;

inline constexpr char kPatchJackCellLayout[] = "PBAYCELL";
inline constexpr char kPatchJackPicture[] = "IJACK";

// Origin the list, receiver its owner: the list placed its cells after a
// scroll (its first column may have changed).
QV_EVENT(CPlomPatchCblList_View);

class CPatchBayCell final : public CCellFrame {
 public:
  static constexpr size_t kNameChars = 11;

  // `output_side` picks the layout phase.
  CPatchBayCell(CCellListPane* list, bool output_side);
  ~CPatchBayCell() override;

  LTextPane& Number() noexcept { return m_number; }
  LPicturePane& Jack() noexcept { return m_jack; }
  LEditText& Name() noexcept { return m_name; }
  void SetShowNames(bool show);

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  // In layout order (panes 1 to 4).
  LTextPane m_number;
  LPicturePane m_jack;
  LEditText m_name;
  CSeparatorPane m_separator;
  const bool m_output_side;
  bool m_show_names = false;
};

class CPlomPatchCblList final : public CCellListPane {
 public:
  static constexpr int32_t kChannels = 512;

  CPlomPatchCblList(LHandler* owner, LPane* parent, CPatchSet& set, bool output_side);
  ~CPlomPatchCblList() override;

  bool IsOutputSide() const noexcept { return m_output_side; }
  bool ShowNames() const noexcept { return m_show_names; }
  // When changed: the cells are prepared again, the cell size follows the
  // prototype, and "LPane_Pref" goes to the owner.
  void SetShowNames(bool show);

  // Positions in the prototype cell's coordinates: the number's baseline,
  // the middle of the jack picture, and the bottom (inputs) or top
  // (outputs) of the number. All zero without a prototype.
  struct SJackPosition {
    int32_t baseline = 0;
    int32_t middle = 0;
    int32_t edge = 0;
  };
  SJackPosition JackPosition();

  LMessage Handle(const LMessage& in) override;
  void PlaceCells() override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;

 private:
  static void OnSetChange(void* context, uint32_t kind, uint32_t index);

  CPatchSet& m_set;
  const bool m_output_side;
  bool m_show_names = false;
};
