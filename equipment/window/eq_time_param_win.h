// The time-parameter window: the user ticks, in a list, the controls a
// delay or fade time is to be copied to, and picks one of three ways (for
// steps: all steps, the first step, the last step). The caller owns the
// item table and carries the edit out after OK.
// The list's selection is the items' selected flags: the list opens with
// the flagged items selected, and every selection change writes the flags
// of the rows it touched, so a Cancel leaves the flags as last set.
// Texts: 'CST#' "EQPTMWIN" (0 title, 1 OK, 2 Cancel, 3..5 the three
// choices). Layouts: "EQPTMWIN" (variable "cells": the row count) and
// "EQPTMCELL". Modal.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "foundation/text/lstr.h"
#include "ui/controls/std_button.h"
#include "ui/controls/std_radio.h"
#include "ui/dialogs/dialog.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/text_pane.h"

inline constexpr char kEqTimeParamWinName[] = "EQPTMWIN";
inline constexpr char kEqTimeParamCellName[] = "EQPTMCELL";

// One row of the table: its text and whether it is ticked. The caller may
// keep what else it needs beside (the control index, say).
struct CEqTimeParamItem {
  LStr text;
  bool selected = false;
  uint32_t control = 0;
};

class CEqTimeParamCell final : public CCellFrame {
 public:
  explicit CEqTimeParamCell(CCellListPane* list);
  ~CEqTimeParamCell() override;

  LTextPane& Text() noexcept { return m_text; }

 private:
  LTextPane m_text;
};

class CEqTimeParamList final : public CCellListPane {
 public:
  CEqTimeParamList(LHandler* owner, LPane* parent, std::vector<CEqTimeParamItem>& items);
  ~CEqTimeParamList() override;

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;

 private:
  std::vector<CEqTimeParamItem>& m_items;
};

class CEqTimeParamWin final : public LModalDialog {
 public:
  static constexpr uint32_t kChoices = 3;

  CEqTimeParamWin(LHandler* owner, LPane* parent, std::vector<CEqTimeParamItem>& items);
  ~CEqTimeParamWin() override;

  // The way chosen: 0..2 (all, first, last step).
  void SelectChoice(uint32_t index) { m_choices[0].SelectIndex(index); }
  uint32_t Choice() const;
  // Hides the choices (when the edit has no steps to choose from).
  void ShowChoices(bool shown);
  // Runs the window: true on OK.
  bool Run() { return DoModal() == kResultDefault; }

  CEqTimeParamList& List() noexcept { return *m_list; }
  LStdButton& OkButton() noexcept { return m_ok; }
  LStdButton& CancelButton() noexcept { return m_cancel; }
  LStdRadio& ChoiceButton(uint32_t index) noexcept { return m_choices[index]; }

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStdButton m_ok;
  LStdButton m_cancel;
  LScrollFrame m_scroll;
  std::unique_ptr<CEqTimeParamList> m_list;
  LStdRadio m_choices[kChoices];
};
