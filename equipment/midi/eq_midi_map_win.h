// The window that edits one equipment identifier's MIDI map: a title with
// the identifier, a header of three column titles, and a scrolling list with
// a row per map entry showing the control's name, its coarse controller and
// its fine controller (-1 none, 0..95; the fine field is inactive for
// one-channel controls). A fixed field stores its value in that entry at
// once. The window can be resized; the list shows what fits and scrolls.
// View preferences: the window's place and size and the first row shown are
// reported to the controller (CEqMidiCtl keeps them as "prms") whenever the
// window moves, is sized, scrolled or closed; a new map window opens where
// the last one was, scrolled as it was when it shows the same identifier.
// Texts: 'CST#' "EQMCCWIN": 0 the title ("%0" the identifier), 1 to 3 the
// column titles. Layouts: 'LAYO' "EQMCCWIN" (pane 1 the title, 2 to 4 the
// column titles, 5 the list's scroll frame; variable "cells": the row
// count) and "EQMCCCELL" (a row: 1 the name, 2 coarse, 3 fine; the header's
// titles stand over the same columns).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/containers/handle.h"
#include "foundation/res/str_list_res.h"
#include "ui/draw/color_spec.h"
#include "ui/frames/frame.h"
#include "ui/frames/scroll_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CEqMidiCtl;

inline constexpr char kEqMidiMapWinName[] = "EQMCCWIN";
inline constexpr char kEqMidiMapCellName[] = "EQMCCCELL";

// Where the map windows were last seen: the window's content rectangle on
// the screen (valid when right > left and bottom > top), the identifier of
// that window and the first row its list showed.
struct SEqMidiMapView {
  CLRect place{};
  std::string eqid;
  int32_t first_row = 0;
  bool operator==(const SEqMidiMapView&) const = default;
};

class CEqMidiMapCell final : public CCellFrame {
 public:
  explicit CEqMidiMapCell(CCellListPane* list);
  ~CEqMidiMapCell() override;

  LTextPane& Name() noexcept { return m_name; }
  CNumVol& Coarse() noexcept { return m_coarse; }
  CNumVol& Fine() noexcept { return m_fine; }
  // The fine field active or not; an inactive one shows its text in grey,
  // as the field itself looks the same either way.
  void SetFineActive(bool active);

 private:
  LTextPane m_name;
  CNumVol m_coarse;
  CNumVol m_fine;
  LHandle<LColorSpec> m_text_color;  // the fields' own
};

class CEqMidiMapList final : public CCellListPane {
 public:
  CEqMidiMapList(LHandler* owner, LPane* parent, CEqMidiCtl& control, std::string_view eqid);
  ~CEqMidiMapList() override;

  // As many rows as the map has entries, every cell loaded again.
  void ShowMap();

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;

 private:
  CEqMidiCtl& m_control;
  std::string m_eqid;
};

class CEqMidiMapWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "EQMCCWIN";
  // Rows the window shows at first before the list scrolls.
  static constexpr int32_t kShownRows = 12;

  // `owner` hears "LFrame_Close" and "LFrame_Place"; `control` outlives the
  // window and gives it the kept view.
  CEqMidiMapWin(LHandler* owner, LPane* parent, CEqMidiCtl& control, std::string_view eqid);
  ~CEqMidiMapWin() override;

  const std::string& Identifier() const noexcept { return m_eqid; }
  // A row per entry of the map as it is now.
  void ShowMap();
  size_t RowCount() const noexcept { return static_cast<size_t>(m_list->Rows()); }
  CEqMidiMapList& List() noexcept { return *m_list; }
  LScrollFrame& ScrollFrame() noexcept { return m_scroll; }
  LTextPane& TitleText() noexcept { return m_title; }
  LTextPane& ColumnTitle(size_t index) noexcept { return m_heads[index]; }
  // The window's place and first row now.
  SEqMidiMapView View() const;

  LMessage Handle(const LMessage& in) override;

 protected:
  void SetLayoutVars(LLayoutCalc& calc) override;
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  void KeepView();

  CEqMidiCtl& m_control;
  bool m_ready = false;  // the kept view is applied
  std::string m_eqid;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_title;
  std::array<LTextPane, 3> m_heads;
  LScrollFrame m_scroll;
  std::unique_ptr<CEqMidiMapList> m_list;
};
