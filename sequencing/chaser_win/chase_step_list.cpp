#include "sequencing/chaser_win/chase_step_list.h"

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/window/dmx_line_state.h"
#include "ui/dnd/drop.h"
#include "engine/dmx/dmx_frame.h"
#include "foundation/records/rec.h"
#include "foundation/runtime/scrap.h"
#include "sequencing/chaser/chase_set.h"
#include "ui/draw/color_spec.h"
#include "ui/draw/draw_context.h"
#include "ui/draw/font.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kStepTypeText[] = "FDST";
constexpr int32_t kMarkWidth = 8;

// A console scene record holding the step's frame as its levels.
std::vector<uint8_t> StepItemBytes(const CDmxFrame& step) {
  CSceneHandle scene;
  if (!scene.CreateNew()) return {};
  scene.SetLevels(nullptr, step.Data().data(), step.Length());
  return SceneItemBytes(scene.Record());
}

// The levels of an 'FDST' item as a whole frame; false when it is no scene.
bool StepFromItem(std::span<const uint8_t> bytes, CDmxFrame& frame) {
  LRecPtr record = ReadSceneItem(bytes);
  if (!record) return false;
  CSceneHandle scene;
  if (!scene.AssignRecord(std::move(record))) return false;
  frame.SetLength(CDmxFrame::kMaxLength);
  uint8_t* const levels = frame.Data().data();
  const uint32_t read = scene.GetLevels(levels, CDmxFrame::kMaxLength);
  for (uint32_t slot = read; slot < CDmxFrame::kMaxLength; ++slot) levels[slot] = 0;
  return true;
}

}  // namespace

CPlomChaseStepList::CPlomChaseStepList(LHandler* owner, LPane* parent, CChaseSet& set)
    : CTextListPane(owner, parent, LListSelTracker::kModeMultiple), m_set(set) {
  SetFont(LFont(platform::FontKind::kSmallSystem));
  InsertColumns(0, 1);
  m_set.AddListener(this, &CPlomChaseStepList::SetChanged);
}

CPlomChaseStepList::~CPlomChaseStepList() { m_set.RemoveListener(this, &CPlomChaseStepList::SetChanged); }

void CPlomChaseStepList::SetChanged(void* context, uint32_t kind, uint32_t index) {
  auto* const self = static_cast<CPlomChaseStepList*>(context);
  if (self->m_chase < 0) return;
  const auto shown = static_cast<uint32_t>(self->m_chase);
  switch (kind) {
    case CChaseSet::kStepsChanged:
      if (index == shown) self->Reload();
      break;
    case CChaseSet::kInserted:
    case CChaseSet::kRemoved:
      // The shown chase moved or went: the window shows the selection again.
      if (index <= shown) self->ShowChase(kNoChase);
      break;
    default:
      break;
  }
}

void CPlomChaseStepList::Reload() {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  const int32_t want = chase ? static_cast<int32_t>(chase->StepCount()) : 0;
  if (Rows() > want) RemoveRows(want, Rows() - want);
  if (Rows() < want) InsertRows(Rows(), want - Rows());
  CellSizeChanged();
}

void CPlomChaseStepList::ShowChase(int32_t chase) {
  if (chase < 0 || !m_set.Chase(static_cast<uint32_t>(chase))) chase = kNoChase;
  if (chase != m_chase) {
    ClearSelection();
    m_current = -1;
  }
  m_chase = chase;
  Reload();
}

void CPlomChaseStepList::SetCurrentStep(int32_t step) {
  if (step == m_current) return;
  const int32_t old = m_current;
  m_current = step;
  if (old >= 0 && old < Rows()) InvalRegion(CLRegion::Create(CellRect({0, old})));
  if (step >= 0 && step < Rows()) InvalRegion(CLRegion::Create(CellRect({0, step})));
}

std::vector<uint32_t> CPlomChaseStepList::SelectedRows() const {
  std::vector<uint32_t> rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) rows.push_back(static_cast<uint32_t>(row));
  }
  return rows;
}

int32_t CPlomChaseStepList::SelectedRow() const {
  const std::vector<uint32_t> rows = SelectedRows();
  return rows.empty() ? -1 : static_cast<int32_t>(rows.front());
}

LHandle<LScrapData> CPlomChaseStepList::CopyPayload() const {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  const std::vector<uint32_t> rows = SelectedRows();
  if (!chase || rows.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kStepTypeText));
  for (const uint32_t row : rows) {
    const CDmxFrame* step = chase->Step(row);
    if (!step) continue;
    const std::vector<uint8_t> bytes = StepItemBytes(*step);
    if (bytes.empty() || !AddScrapItem(scrap->Items(), "", SceneDragFlavor().code, bytes, 0)) return {};
  }
  return scrap;
}

bool CPlomChaseStepList::Copy() {
  LScrap* clipboard = LScrap::Current();
  LHandle<LScrapData> payload = CopyPayload();
  if (!clipboard || !payload) return false;
  clipboard->Put(LHandle<LScrapProvider>(payload.Get()));
  return clipboard->HasType(kStepTypeText);
}

void CPlomChaseStepList::Cut() {
  if (SelectedRow() < 0 || !Copy()) return;
  DeleteSelected();
}

void CPlomChaseStepList::DeleteSelected() {
  if (m_chase < 0) return;
  const std::vector<uint32_t> rows = SelectedRows();
  ClearSelection();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.RemoveStep(static_cast<uint32_t>(m_chase), *row);
}

uint32_t CPlomChaseStepList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard || m_chase < 0) return 0;
  const platform::ClipboardEntry entry = clipboard->ReadEntry(kStepTypeText);
  const int32_t selected = SelectedRow();
  auto at = static_cast<uint32_t>(selected >= 0 ? selected : Rows());
  uint32_t pasted = 0;
  CDmxFrame frame;
  for (size_t k = 0; k < entry.Count(); ++k) {
    const std::optional<std::span<const uint8_t>> bytes = entry.Item(k);
    if (!bytes || !StepFromItem(*bytes, frame)) break;
    if (m_set.InsertStep(static_cast<uint32_t>(m_chase), at, frame) < 0) break;
    ++at;
    ++pasted;
  }
  return pasted;
}

bool CPlomChaseStepList::DropFrame(std::span<const uint8_t> bytes, uint32_t row, bool replace, int32_t source) {
  const CChase* chase = m_chase >= 0 ? m_set.Chase(static_cast<uint32_t>(m_chase)) : nullptr;
  if (!chase) return false;
  const auto index = static_cast<uint32_t>(m_chase);
  CDmxFrame frame;
  if (!StepFromItem(bytes, frame)) return false;
  if (replace) {
    if (row >= chase->StepCount()) return false;
    m_set.ReplaceStep(index, row, frame);
    return true;
  }
  if (row > chase->StepCount()) return false;
  if (source >= 0 && static_cast<uint32_t>(source) < chase->StepCount()) {
    // A move onto the step itself or the gap below it changes nothing.
    const auto from = static_cast<uint32_t>(source);
    if (row == from || row == from + 1) return true;
    if (m_set.InsertStep(index, row, frame) < 0) return false;
    m_set.RemoveStep(index, from < row ? from : from + 1);
    const uint32_t landed = from < row ? row - 1 : row;
    SelectCell({0, static_cast<int32_t>(landed)});
    return true;
  }
  const int32_t at = m_set.InsertStep(index, row, frame);
  if (at < 0) return false;
  SelectCell({0, at});
  return true;
}

void CPlomChaseStepList::TrackDrop(int32_t action) {
  LDropReader reader(m_drag.Drag());
  if (action == CListDragDropHelper::kEntered) {
    if (m_chase >= 0 && reader.HasFlavor(SceneDragFlavor())) m_drag.SetEffect(kDropAsOffered);
    return;
  }
  const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(SceneDragFlavor(), 0);
  const int32_t mark = m_drag.MarkPosition().y;
  const int32_t effect = m_drag.ChosenEffect();
  const int32_t source = m_drag.IsOwnDrag() && effect == kDropMove ? m_drag.SourceCell().y : -1;
  const bool done = bytes && mark >= 0 && DropFrame(*bytes, static_cast<uint32_t>(mark), effect == kDropAdd, source);
  m_drag.CListDropHelper::SetEffect(done ? effect : kDropNone);
}

void CPlomChaseStepList::Draw(LDrawContext& context) {
  CTextListPane::Draw(context);
  m_drag.DrawMark(context);
}

void CPlomChaseStepList::GetCellText(CLPoint cell, std::string& text, bool& dimmed) {
  // The list draws every cell its frame shows: rows past the steps are empty.
  dimmed = false;
  text = cell.y < Rows() ? std::to_string(cell.y + 1) : std::string();
}

void CPlomChaseStepList::DrawCell(LDrawContext& context, CLPoint cell, const CLRect& cell_rect) {
  CTextListPane::DrawCell(context, cell, cell_rect);
  if (cell.y != m_current || cell.y >= Rows()) return;
  static const LHandle<LColor> kGreen = LColorSpec::ToColor(LColorSpec::FromRGB(0, 255, 0));
  const CLRect mark{cell_rect.right - kMarkWidth - 2, cell_rect.top + 2, cell_rect.right - 2, cell_rect.bottom - 2};
  context.FillRect(mark, kGreen.Get(), 0);
}

void CPlomChaseStepList::FrameChanged(const CLRect& old_frame) {
  SetCellSize(static_cast<int32_t>(Frame().Width()), CellHeight());
  CTextListPane::FrameChanged(old_frame);
}

LMessage CPlomChaseStepList::Handle(const LMessage& in) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      if (SelectedRow() >= 0) {
        bar->EnableCommand(LStdCmd_Copy);
        bar->EnableCommand(LStdCmd_Cut);
        bar->EnableCommand(LStdCmd_Delete);
      }
      LScrap* clipboard = LScrap::Current();
      if (m_chase >= 0 && clipboard && clipboard->HasType(kStepTypeText)) bar->EnableCommand(LStdCmd_Paste);
    }
    return CTextListPane::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    if (const auto* item = dynamic_cast<const LMenuItem*>(in.Origin())) {
      if (item->HasCommand(LStdCmd_Copy)) return Copy(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Cut)) return Cut(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Delete)) return DeleteSelected(), LMessage::Empty();
      if (item->HasCommand(LStdCmd_Paste)) return Paste(), LMessage::Empty();
    }
  }
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CTextListPane::Handle(in);
  // A click that never became a drag holds its step.
  const int32_t action = m_drag.TrackClick(in);
  if (action == CListDragDropHelper::kEnded) {
    LMessage(CPlomChaseStepList_Select, this, Parent()).Send();
    return LMessage::Empty();
  }
  return AnswerListDrag(
      m_drag, in, action, [&] { return CTextListPane::Handle(in); }, [this] { return CopyPayload(); },
      [this](int32_t dropping) { TrackDrop(dropping); });
}
