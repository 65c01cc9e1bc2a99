// The merge window of an equipment module: one row per control of the
// fixture that has a channel (the 'EQMC' items of the 'EQMS' merge record),
// each with its name and a pop-up of the four merge modes (0 the input
// passes, 1 the equipment's value replaces it, 2 the higher of the two,
// 3 the latest change). Choosing a mode in a selected row sets it on every
// selected row; in an unselected row, on that row only. The record edits
// carry no undo; the instrument list hears them and re-runs the driver's
// slot table, so the output changes at once.
// Texts: 'CST#' "EQMRGWIN" (0 title, 1 button) and "EQMRGCELL" (the four
// mode names). Layouts: "EQMRGWIN" (variable "cells": the row count) and
// "EQMRGCELL". Modal; one button that is both default and cancel.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "ui/controls/popup_list.h"
#include "ui/controls/std_button.h"
#include "ui/dialogs/dialog.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/text_pane.h"

inline constexpr char kEqMergeWinName[] = "EQMRGWIN";
inline constexpr char kEqMergeCellName[] = "EQMRGCELL";

// Sets merge mode `mode` on item `row` of the merge record, or on every row
// of `selected_rows` when `row` is one of them. Rows past the items are
// skipped. No undo.
void ApplyMergeMode(LRec& merge, int32_t row, uint8_t mode, std::span<const int32_t> selected_rows);

class CEqMergeCell final : public CCellFrame {
 public:
  explicit CEqMergeCell(CCellListPane* list);
  ~CEqMergeCell() override;

  LTextPane& Name() noexcept { return m_name; }
  LPopupList& Mode() noexcept { return m_mode; }

 private:
  LTextPane m_name;
  LPopupList m_mode;
};

class CEqMergeList final : public CCellListPane {
 public:
  // `merge`: the 'EQMS' record, whose root owner it listens to.
  CEqMergeList(LHandler* owner, LPane* parent, LRec& merge);
  ~CEqMergeList() override;

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;

 private:
  static void Heard(void* context, LRecChange& change);

  LRec& m_merge;
  CRecNotifier* m_owner_notifier;
};

class CEqMergeWin final : public LModalDialog {
 public:
  CEqMergeWin(LHandler* owner, LPane* parent, LRec& merge);
  ~CEqMergeWin() override;

  CEqMergeList& List() noexcept { return *m_list; }
  LStdButton& Button() noexcept { return m_button; }

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_button;
  LScrollFrame m_scroll;
  std::unique_ptr<CEqMergeList> m_list;
};
