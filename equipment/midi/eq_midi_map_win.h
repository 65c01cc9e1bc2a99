// The window that edits one equipment identifier's MIDI map: a title with
// the identifier, a header of three column titles, and a row per map entry
// with the control's name, its coarse controller and its fine controller
// (-1 none, 0..95; the fine field is inactive for one-channel controls).
// A fixed field stores its value in that entry at once.
// Texts: 'CST#' "EQMCCWIN": 0 the title ("%0" the identifier), 1 to 3 the
// column titles. Layout 'LAYO' "EQMCCWIN": pane 1 the title, 2 to 4 the
// column titles; the rows follow under the header, one field height each,
// in the columns the header's titles start.
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/res/str_list_res.h"
#include "ui/frames/frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/text_pane.h"

class CEqMidiCtl;

class CEqMidiMapWin final : public LFrame {
 public:
  static constexpr char kWindowName[] = "EQMCCWIN";
  static constexpr CLRect kDefaultPlace{240, 160, 240 + 340, 160 + 120};

  struct Row {
    Row(CEqMidiMapWin* window) : name(window, window), coarse(window, window, 0, 0), fine(window, window, 0, 0) {}
    LTextPane name;
    CNumVol coarse;
    CNumVol fine;
  };

  // `owner` hears "LFrame_Close"; `control` outlives the window.
  CEqMidiMapWin(LHandler* owner, LPane* parent, CEqMidiCtl& control, std::string_view eqid);
  ~CEqMidiMapWin() override;

  const std::string& Identifier() const noexcept { return m_eqid; }
  // A row per entry of the map as it is now.
  void ShowMap();
  size_t RowCount() const noexcept { return m_rows.size(); }
  Row& RowAt(size_t index) noexcept { return *m_rows[index]; }
  LTextPane& TitleText() noexcept { return m_title; }

  LMessage Handle(const LMessage& in) override;

 private:
  void PlaceRows();

  CEqMidiCtl& m_control;
  std::string m_eqid;
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LTextPane m_title;
  std::array<LTextPane, 3> m_heads;
  std::vector<std::unique_ptr<Row>> m_rows;
};
