// The base of the lists that edit one control of one scene per instrument
// (the step grid and the LFO row): the scene set, the shown scene (-1 none)
// and control, the time gang mode and the gang edit.
// A gang edit of one cell reaches, by mode (eq_list_clips.h): the other
// selected cells when the edited cell is selected; otherwise nothing else
// (mode 0/4), the same row of every instrument (1/5) or of every control
// (2/6). Modes below 4 apply the edit relatively to the other cells (their
// own value plus the change of the edited cell); the edited cell always
// takes the value as entered. One edit is one undo step, named by string 0
// of EQSCNDLIST; an edit of the same field of the same cell, in the same
// mode and with the same selection as the one before (a field dragged or
// stepped) joins that step.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "equipment/lists/eq_list_clips.h"
#include "foundation/res/str_list_res.h"
#include "ui/lists/cell_list.h"

class CEqScnSet;
class LMenuBar;
class LMenuItem;

class CEqScnDList : public CCellListPane {
 public:
  using Cell = std::array<int32_t, 2>;  // column (instrument), row

  CEqScnDList(LHandler* owner, LPane* parent, CEqScnSet& set, uint32_t selection_mode);
  ~CEqScnDList() override;

  CEqScnSet& Set() const noexcept { return m_set; }
  int32_t Scene() const noexcept { return m_scene; }
  int32_t Control() const noexcept { return m_control; }
  // Each stores the index, releases the cells and redraws the whole list
  // when it changes.
  virtual void SetScene(int32_t scene);
  virtual void SetControl(int32_t control);
  int32_t GangMode() const noexcept { return m_gang_mode; }
  void SetGangMode(int32_t mode) noexcept { m_gang_mode = mode; }

  // The selected cells, by rows.
  std::vector<Cell> SelectedCells() const;
  // Every row the selection touches becomes selected across all columns.
  void SelectWholeRows();
  void RefreshAll();

  // Applies one edit of field `field` of `edited` to every cell it reaches
  // (see above), in one undo step.
  void GangEdit(uint32_t field, Cell edited, int32_t mode, const std::function<void(const SEqGangCell&)>& apply);

  // The list's Edit menu: readied and answered by Handle while the list is
  // in the menu bar's chain.
  virtual void ReadyMenus(LMenuBar& bar);
  virtual bool DoCommand(const LMenuItem& item);

  LMessage Handle(const LMessage& in) override;

 protected:
  LHandler* Undo() noexcept { return this; }
  // Whether the shown scene and control exist.
  bool Showing() const noexcept;

 private:
  CEqScnSet& m_set;
  LStrListResRef m_names;
  int32_t m_scene = -1;
  int32_t m_control = 0;
  int32_t m_gang_mode = 4;
  // What the last gang edit was, for joining the next one to its step.
  struct LastEdit {
    uint32_t field = 0;
    Cell cell{-1, -1};
    int32_t mode = 0;
    int32_t scene = -1;
    int32_t control = -1;
    std::vector<Cell> selection;
    bool operator==(const LastEdit&) const = default;
  };
  std::optional<LastEdit> m_last_edit;
};
