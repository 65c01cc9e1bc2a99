// The instrument strips of an equipment window. CPlomEqList shows one column
// per instrument of the scene set: its number or start address (an address
// editor held to 1 .. 513 - F), its name (while the set's common flag is
// on), and a column of the fixture's control panes showing the instrument's
// current values. CEqInstList is the narrow row above the step area with one
// cell per instrument showing its number or address.
// The values live in a CEqUnitValues (eq_unit_values.h): a user edit goes
// through its gang edit (every selected instrument, absolutely or by the same
// difference, clamped to the control's range; one undo step), every written
// value reaches the effect runner's SetValue and the driver's generated
// frame, and an address edit carries the instrument's values along. The
// driver's slot table is rebuilt from the merge record whenever the
// instruments or the merge modes change (deferred through a timer), or set
// to "input passes" everywhere in pass-through mode.
// Texts: 'CST#' "EQINSTLIST" (undo names: 0 add, 1 duplicate, 2 delete,
// 3 change a value, 4 copy values). Layouts: "EQUNITCELL", "EQINSTCELL".
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "equipment/lists/eq_unit_values.h"
#include "foundation/records/rec.h"
#include "foundation/res/str_list_res.h"
#include "ui/lists/cell_list.h"
#include "ui/numeric/num_vol.h"
#include "ui/panes/separator_pane.h"
#include "ui/panes/text_pane.h"
#include "ui/text/edit_text.h"
#include "foundation/runtime/timer.h"

class CEqDriver;
class CEqFxRunner;
class CEqProfile;
class CEqScnSet;

inline constexpr char kEqInstListName[] = "EQINSTLIST";
inline constexpr char kEqUnitCellName[] = "EQUNITCELL";
inline constexpr char kEqInstCellName[] = "EQINSTCELL";

// Sent to the parent when the strips' scroll offset may have changed.
QV_EVENT(CPlomEqList_View);
// Sent to the parent when the user changed CEqInstList's selection.
QV_EVENT(CEqInstList_UserSel);

// Undo action names of the strips (indices into "EQINSTLIST").
enum EqInstListAction : uint32_t {
  kEqActAddUnits = 0,
  kEqActDuplicateUnits = 1,
  kEqActDeleteUnits = 2,
  kEqActChangeValue = 3,
  kEqActCopyValues = 4,
};

// One instrument's strip: number, address editor, name editor, one value
// field per control of the profile that has a channel, a separator.
class CEqUnitCell final : public CCellFrame {
 public:
  CEqUnitCell(CCellListPane* list, size_t controls);
  ~CEqUnitCell() override;

  LTextPane& Number() noexcept { return m_number; }
  CNumVol& Address() noexcept { return m_address; }
  LEditText& Name() noexcept { return m_name; }
  size_t ControlCount() const noexcept { return m_values.size(); }
  CNumVol& Value(size_t control) noexcept { return *m_values[control]; }
  // The control whose field `handler` is, or -1.
  int32_t ControlOf(const LHandler* handler) const noexcept;

  void SetShowNumbers(bool numbers) noexcept { m_show_numbers = numbers; }
  void SetShowNames(bool names) noexcept { m_show_names = names; }

 protected:
  void SetEngineVars(LLayoutScript& engine) override;

 private:
  bool m_show_numbers = false;
  bool m_show_names = false;
  LTextPane m_number;
  CNumVol m_address;
  LEditText m_name;
  std::vector<std::unique_ptr<CNumVol>> m_values;
  CSeparatorPane m_separator;
};

class CPlomEqList final : public CCellListPane {
 public:
  // `merge`: the 'EQMS' record (listened to through its root owner).
  CPlomEqList(LHandler* owner, LPane* parent, CEqDriver& driver, CEqScnSet& set, CEqFxRunner* runner,
              LRec& merge);
  ~CPlomEqList() override;

  CEqUnitValues& Values() noexcept { return m_values; }
  CEqScnSet& Set() noexcept { return m_set; }

  void SetPassThrough(bool on);
  bool PassThrough() const noexcept { return m_pass_through; }
  void SetShowNumbers(bool numbers);
  bool ShowNumbers() const noexcept { return m_show_numbers; }
  void SetRelative(bool relative) noexcept { m_relative = relative; }
  bool Relative() const noexcept { return m_relative; }

  // The selected instruments, in column order.
  std::vector<size_t> SelectedUnits() const;

  // Adds n instruments at free addresses (one undo step); they become the
  // selection. Answers how many were added.
  size_t AddUnits(size_t n);
  // Duplicates the selected instruments (one undo step).
  size_t DuplicateUnits();
  // Deletes the selected instruments, last first (one undo step).
  void DeleteUnits();
  // Copies the values of instrument `from` to the rest of the selection.
  void CopyValuesToSelection(size_t from);
  // A user edit of control `control` (channel-map entry) of instrument
  // `unit`: the gang edit of the values.
  void EditValue(size_t control, size_t unit, uint32_t value);
  // The user typed a new start address for instrument `unit`.
  void EditAddress(size_t unit, uint32_t base);

  // The driver's generated frame changed: cells whose footprint changed are
  // refreshed and the list's frame takes it.
  void NewInputFrame(const CDmxFrame& frame);
  // Rebuilds the driver's slot table and pushes slots 1..512.
  void SetUpDriver();

  LMessage Handle(const LMessage& in) override;
  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void PrepareCell(CCellFrame& frame) override;

 private:
  static void HeardSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
  static void HeardMerge(void* context, LRecChange& change);
  void Written(const CEqUnitValues::Written& written);
  void RefreshUnit(size_t unit);
  std::vector<LStr> ControlNames() const;

  CEqDriver& m_driver;
  CEqScnSet& m_set;
  CEqFxRunner* m_runner;
  LRec& m_merge;
  CRecNotifier* m_merge_owner;
  CEqUnitValues m_values;
  LStrListResRef m_texts;
  LTimer m_setup_timer;
  bool m_pass_through = false;
  bool m_show_numbers = false;
  bool m_relative = false;
};

// The instrument number row above the step area.
class CEqInstCell final : public CCellFrame {
 public:
  explicit CEqInstCell(CCellListPane* list);
  ~CEqInstCell() override;

  LTextPane& Text() noexcept { return m_text; }

 private:
  LTextPane m_text;
};

class CEqInstList final : public CCellListPane {
 public:
  CEqInstList(LHandler* owner, LPane* parent, CEqScnSet& set);
  ~CEqInstList() override;

  void SetShowNumbers(bool numbers);
  bool ShowNumbers() const noexcept { return m_show_numbers; }

  std::unique_ptr<CCellFrame> CreateCell() override;
  bool LoadCell(CCellFrame& frame, CLPoint position) override;
  void SelectionChanged(const CLRegion& changed, const CLRegion& previous) override;

 private:
  static void HeardSet(void* context, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);

  CEqScnSet& m_set;
  bool m_show_numbers = false;
};
