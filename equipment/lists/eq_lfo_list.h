// The LFO row of an equipment window: for the shown scene and control, one
// cell per instrument editing that track's LFO (delay, transition, depth,
// frequency, phase, symmetry and the waveform, stacked), and the header
// beside it with the seven captions lined up with the fields.
// Delay and transition edits follow the time gang mode (relative ones held
// at 0 from below); depth, frequency, phase, symmetry and waveform always
// reach the selection absolutely, and the running oscillator of each cell
// written is told at once, so the change is heard. Copy and paste move the
// selected cells' LFOs as 'EFXL'/'EINS' items; the paste lands on the
// selection's left edge and selects what it wrote.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "equipment/lists/eq_scn_dlist.h"
#include "equipment/model/eq_scn_set.h"
#include "ui/lists/cell_frame.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/picture_pane.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"

class CEqFxRunner;
class LMenuBar;
class LMenuItem;

QV_EVENT(CEqLfoFormSel_Change);

// The waveform of one LFO as a picture (WFSIN, WFTRI, WFSQR; none for other
// forms). A click pops up the three forms; choosing another one than the
// shown form tells the parent CEqLfoFormSel_Change.
// It is drawn as a clickable slot (bevel.h): its face, the frame less one
// pixel all round, is colour index 3 while it is active and grey level 4
// otherwise, the picture kept inside it, and the slot border sits on the
// frame's outer pixel. Activating, deactivating, enabling or disabling it
// redraws the border band.
class CEqLfoFormSel final : public LPicturePane {
 public:
  static constexpr uint32_t kForms = 3;

  CEqLfoFormSel(LHandler* owner, LPane* parent);
  ~CEqLfoFormSel() override;

  uint32_t Form() const noexcept { return m_form; }
  // Shows the form without telling anyone.
  void SetForm(uint32_t form);
  // The user's choice: a change tells the parent; the shown form does not.
  void Choose(uint32_t form);

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  void StateChanged(LPaneState state) override;

 private:
  // The face: the frame less the border's pixel.
  CLRect SlotRect() const;

  uint32_t m_form = 0;
};

class CEqLfoCell final : public CCellFrame {
 public:
  static constexpr size_t kFields = 6;  // delay .. symmetry, in LfoField order

  explicit CEqLfoCell(CCellListPane* list);
  ~CEqLfoCell() override;

  CNumVol& Field(size_t index) noexcept { return m_fields[index]; }
  // The field index of `pane` (0 .. 5), -1 for another pane.
  int32_t FieldOf(const LHandler* pane) const noexcept;
  CEqLfoFormSel& Form() noexcept { return m_form; }
  uint8_t Highlight() const noexcept { return m_highlight; }
  void SetHighlight(uint8_t highlight);

  void Draw(LDrawContext& context) override;

 private:
  uint8_t m_highlight = 0;
  std::array<CNumVol, kFields> m_fields;
  CEqLfoFormSel m_form;
  CSeparatorPane m_separator;
};

class CEqLfoList final : public CEqScnDList {
 public:
  CEqLfoList(LHandler* owner, LPane* parent, CEqScnSet& set, CEqFxRunner* runner);
  ~CEqLfoList() override;

  // An entry in field `field` (delay .. symmetry) of instrument `unit`'s
  // cell, or a waveform (kForm).
  void FixField(int32_t unit, CEqScnSet::LfoField field, double value);

  bool Copy();
  // The units pasted.
  size_t Paste();
  // The middles of the fields and the waveform in a cell, for the header.
  std::array<int32_t, 7> FieldRows();

  void ReadyMenus(LMenuBar& bar) override;
  bool DoCommand(const LMenuItem& item) override;

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  void StateChanged(LPaneState state) override;

 private:
  static void OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  void Store(size_t unit, CEqScnSet::LfoField field, double value);

  CEqFxRunner* const m_runner;

 public:
  // The time field of an LFO holding the keyboard focus: 1 its delay, 2 its
  // transition, 0 when no LFO's time field has it; `unit` receives the
  // instrument (the cell's column).
  int32_t FocusedTimeField(int32_t& unit);
};

// The vertical middles, in a cell, of the six fields and the waveform,
// which a cell stacks from top to bottom.
using EqLfoRows = std::array<int32_t, 7>;

// The captions beside the LFO row (string list EQLFOHCELL), each level with
// its field's middle (the layout variables "bs0" .. "bs6").
class CEqLfoHeaderCell final : public CCellFrame {
 public:
  CEqLfoHeaderCell(CCellListPane* list, const EqLfoRows& rows);
  ~CEqLfoHeaderCell() override;
  LTextPane& Caption(size_t index) noexcept { return m_captions[index]; }

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  const EqLfoRows& m_rows;
  std::array<LTextPane, 7> m_captions;
  CSeparatorPane m_separator;
};

class CEqLfoHeaderList final : public CCellListPane {
 public:
  CEqLfoHeaderList(LHandler* owner, LPane* parent);
  ~CEqLfoHeaderList() override;

  // Lines the captions up with the fields of the LFO row's cells
  // (CEqLfoList::FieldRows), its one cell as high as theirs.
  void SetRows(int32_t row_height, const EqLfoRows& rows);
  const EqLfoRows& FieldRows() const noexcept { return m_rows; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;

 private:
  EqLfoRows m_rows{};
};
