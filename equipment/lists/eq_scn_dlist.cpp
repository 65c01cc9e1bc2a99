/*
 * Spreads an edit of one cell over the cells EqGangTargets names and keeps the shown scene and
 * control for lists derived from this one. GangEdit settles the reach and the undo grouping, while
 * the caller's callback writes the values. Menu messages reach two virtuals that do nothing here.
 */
#include "equipment/lists/eq_scn_dlist.h"

#include "equipment/model/eq_scn_set.h"
#include "foundation/records/undo_strm.h"
#include "foundation/res/str_list_res.h"
#include "ui/draw/color_spec.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kDListNames[] = "EQSCNDLIST";
constexpr uint32_t kActGangEdit = 0;
// Gang edits are records of this context, so that a joined edit reopens
// only a gang edit's step.
constexpr uint64_t kGangEditContext = 0x4551474E00000000ull;

}  // namespace

CEqScnDList::CEqScnDList(LHandler* owner, LPane* parent, CEqScnSet& set, uint32_t selection_mode)
    : CCellListPane(owner, parent, selection_mode, true, false), m_set(set) {
  m_names.Open(kDListNames, nullptr, kResTypeStrings);
  SetBackColor(LColorSpec::FromIndex(1));
}

CEqScnDList::~CEqScnDList() = default;

void CEqScnDList::SetScene(int32_t scene) {
  if (scene == m_scene) return;
  m_scene = scene;
  RefreshAll();
}

void CEqScnDList::SetControl(int32_t control) {
  if (control == m_control) return;
  m_control = control;
  RefreshAll();
}

// The setters store an index unchecked, so both are compared here with the set's present counts.
bool CEqScnDList::Showing() const noexcept {
  return m_scene >= 0 && static_cast<size_t>(m_scene) < m_set.SceneCount() && m_control >= 0 &&
         static_cast<size_t>(m_control) < m_set.ControlCount();
}

std::vector<CEqScnDList::Cell> CEqScnDList::SelectedCells() const {
  std::vector<Cell> cells;
  if (Selection().IsNull()) return cells;
  for (int32_t row = 0; row < Rows(); ++row) {
    for (int32_t column = 0; column < Columns(); ++column) {
      if (Selection().Contains({column, row})) cells.push_back({column, row});
    }
  }
  return cells;
}

void CEqScnDList::SelectWholeRows() {
  std::vector<int32_t> rows;
  for (const Cell& cell : SelectedCells()) {
    // SelectedCells runs row by row, so comparing with the last row is enough: cells (0,2), (3,2),
    // (1,5) give rows 2 and 5.
    if (rows.empty() || rows.back() != cell[1]) rows.push_back(cell[1]);
  }
  ClearSelection();
  for (const int32_t row : rows) {
    for (int32_t column = 0; column < Columns(); ++column) AddToSelection({column, row});
  }
}

void CEqScnDList::RefreshAll() {
  ReleaseCells();
  UpdateAllCells();
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

void CEqScnDList::GangEdit(uint32_t field, Cell edited, int32_t mode,
                           const std::function<void(const SEqGangCell&)>& apply) {
  // Taken before the callback runs; the same copy decides the targets and goes into the key for
  // joining.
  const std::vector<Cell> selection = SelectedCells();
  const std::vector<SEqGangCell> targets =
      EqGangTargets(edited, m_control, selection, mode, Columns(), static_cast<int32_t>(m_set.ControlCount()));
  // Scene and control belong to the key, so the same cell edited after a change of scene starts a
  // new undo step.
  LastEdit edit{field, edited, mode, m_scene, m_control, selection};
  const bool join = m_last_edit && *m_last_edit == edit;
  m_last_edit = std::move(edit);
  // The group lasts until the function returns, so what the callbacks record falls inside it.
  CUndoStrm group(Undo(), kGangEditContext, CUndoStrm::kReplayGroup, m_names.GetString(kActGangEdit).View(),
                  CUndoStrm::kGroupInside, join ? CUndoStrm::kMergeContinue : CUndoStrm::kMergeNone);
  for (const SEqGangCell& target : targets) apply(target);
}

void CEqScnDList::ReadyMenus(LMenuBar&) {}

bool CEqScnDList::DoCommand(const LMenuItem&) { return false; }

LMessage CEqScnDList::Handle(const LMessage& in) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) ReadyMenus(*bar);
  } else if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(in.Origin());
    // An answered command stops here; an unanswered one goes on to the base class.
    if (item && DoCommand(*item)) return LMessage::Empty();
  }
  return CCellListPane::Handle(in);
}
