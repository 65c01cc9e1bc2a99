// The effects of an equipment window: a list of the document's effect
// instances (CEqFxList) beside the selected effect's controls (CEqFxFrame),
// which edit that effect's values in the shown scene.
// List: an inactive effect's name shows in parentheses, the current effect
// in bold. A double click on the row of the previous click toggles the
// effect; one more keeps it on and makes it the current effect; a single
// click clears the current effect. Rows move by dragging within the list:
// the drag carries an 'EQFX' item (eq_list_clips.h) that only this list of
// this process takes back; dropping a row next to itself does nothing.
// Delete removes the selected effects in one undo step (string list
// EQFXLIST).
// Frame: a side header names each control of the selected effect, its
// baseline level with the control's; below the controls a hint says, while
// the effect has no instruments, that it runs on the instruments selected in
// the row above (string 1 of EQFXLIST).
// Copy puts the shown values ('EFXP') and the effect's name ('EFXI')
// on the clipboard; paste takes only values copied from an effect of
// exactly the same name. Each value edit is undoable and tells the effect
// engine.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "equipment/lists/eq_list_clips.h"
#include "foundation/res/str_list_res.h"
#include "ui/dnd/dragger.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/lists/cell_frame.h"
#include "ui/lists/cell_list.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/frames/frame.h"
#include "ui/headers/side_header_frame.h"

class CEqEffectDesc;
class CEqFxEngine;
class CEqScnSet;
class LMenuBar;
class LMenuItem;

class CEqFxCell final : public CCellFrame {
 public:
  explicit CEqFxCell(CCellListPane* list);
  ~CEqFxCell() override;

  LTextPane& Name() noexcept { return m_name; }
  uint8_t Highlight() const noexcept { return m_highlight; }
  void SetHighlight(uint8_t highlight);
  void Draw(LDrawContext& context) override;

 private:
  uint8_t m_highlight = 0;
  LTextPane m_name;
  CSeparatorPane m_separator;
};

class CEqFxList final : public CCellListPane {
 public:
  CEqFxList(LHandler* owner, LPane* parent, CEqScnSet& set);
  ~CEqFxList() override;

  int32_t SelectedRow() const noexcept;
  void SelectRow(int32_t row);
  // The text row `row` shows: the name, in parentheses when inactive.
  std::string RowText(int32_t row) const;
  void DeleteSelected();

  // A click on row `row` that did not become a drag (`double_click` as the
  // system counts it).
  void ClickRow(int32_t row, bool double_click);
  // The drag item of row `row`.
  std::array<uint8_t, kEqFxDragSize> DragBytes(int32_t row) const;
  // A drop of such an item at gap `gap`; false (nothing changed) for items
  // of another process or window, or a row next to the gap.
  bool DropRow(std::span<const uint8_t> bytes, int32_t gap);

  void ReadyMenus(LMenuBar& bar);
  bool DoCommand(const LMenuItem& item);

  LMessage Handle(const LMessage& in) override;
  void Draw(LDrawContext& context) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void ApplyCellLook(CCellFrame& frame, CLPoint position, bool selected) override;
  int32_t CellSizePolicy(int32_t& width, int32_t& height) override;
  void FrameChanged(const CLRect& old_frame) override;
  void StateChanged(LPaneState state) override;

 private:
  static void OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  void StartDrag(int32_t row);
  void DragEnded();

  CEqScnSet& m_set;
  LStrListResRef m_names;
  CListDropHelper m_drop;
  std::unique_ptr<CDragger> m_dragger;
  int32_t m_dragged_row = -1;
  CEqFxClicks m_clicks;
};

// The controls of one effect description in a column, placed by the
// description's own layout scripts; a control's final value is handed to
// the frame's value callback with the control's index.
class CEqFxCtlFrame final : public LFrame {
 public:
  using ValueTaken = std::function<void(size_t index, float value)>;

  CEqFxCtlFrame(LHandler* owner, LPane* parent, ValueTaken taken);
  ~CEqFxCtlFrame() override;

  // Deletes the controls; with a description makes its controls and lays
  // them out.
  void SetDescription(const CEqEffectDesc* desc);
  const CEqEffectDesc* Description() const noexcept { return m_desc; }
  size_t ControlCount() const noexcept { return m_panes.size(); }
  LPane* Control(size_t index) const noexcept { return index < m_panes.size() ? m_panes[index].get() : nullptr; }
  void ShowValue(size_t index, float value);
  // The index of a control, -1 for another pane.
  int32_t IndexOf(const LHandler* pane) const noexcept;

  LMessage Handle(const LMessage& in) override;

 private:
  ValueTaken m_taken;
  const CEqEffectDesc* m_desc = nullptr;
  std::vector<std::unique_ptr<LPane>> m_panes;
};

// The effect frame: the list on the left, the selected effect's controls
// on the right showing its values in the shown scene.
class CEqFxFrame final : public LFrame {
 public:
  CEqFxFrame(LHandler* owner, LPane* parent, CEqScnSet& set, CEqFxEngine* engine);
  ~CEqFxFrame() override;

  CEqFxList& List() noexcept { return *m_list; }
  CEqFxCtlFrame& Controls() noexcept { return *m_controls; }
  CSideHeaderFrame& Header() noexcept { return m_header; }
  LTextPane& InstrumentHint() noexcept { return m_hint; }
  int32_t Scene() const noexcept { return m_scene; }
  void SetScene(int32_t scene);
  // The selected effect, -1 for none.
  int32_t Effect() const noexcept;

  // Value `index` of the selected effect in the shown scene, with undo; the
  // engine hears of it.
  void SetValue(size_t index, float value);
  bool CanCopy() const noexcept;
  bool Copy();
  bool CanPaste() const;
  bool Paste();

  void ReadyMenus(LMenuBar& bar);
  bool DoCommand(const LMenuItem& item);
  LMessage Handle(const LMessage& in) override;
  void FrameChanged(const CLRect& old_frame) override;
  void StateChanged(LPaneState state) override;

 private:
  // The selected effect's controls and values (hidden without a scene or
  // an effect).
  void ShowEffect();
  void LoadValues();
  // Places the list, the header, the controls and the hint, each name level
  // with its control.
  void PlaceParts();
  void ShowHint();
  static void OnSceneSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);

  CEqScnSet& m_set;
  CEqFxEngine* const m_engine;
  int32_t m_shown_effect = -1;
  CSideHeaderFrame m_header;
  std::unique_ptr<CEqFxCtlFrame> m_controls;
  LTextPane m_hint;
  int32_t m_scene = -1;
  std::unique_ptr<CEqFxList> m_list;
};
