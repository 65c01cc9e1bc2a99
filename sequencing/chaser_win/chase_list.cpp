#include "sequencing/chaser_win/chase_list.h"

#include <memory>
#include <optional>

#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/runtime/scrap.h"
#include "foundation/text/numbers.h"
#include "sequencing/chaser/chase_set.h"
#include "ui/draw/font.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kChaseTypeText[] = "CHSE";
constexpr char kCellTexts[] = "CHASECELL";
constexpr uint32_t kFirstOrderText = 0;  // CHASECELL 0-3: forward, backward, bounce, random
constexpr uint32_t kOrderCount = 4;

std::vector<uint8_t> ChaseItemBytes(const CChase& chase) {
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    chase.WriteSingle(out);
    length = out.Error() == 0 ? out.Length() : 0;
  }
  return {buffer.Data(), buffer.Data() + length};
}

std::string Number(double value, int decimals) {
  LStr text;
  FixedToStr(text, decimals, value);
  return std::string(text.View());
}

}  // namespace

CPlomChaseList::CPlomChaseList(LHandler* owner, LPane* parent, CChaseSet& set)
    : CTextListPane(owner, parent, LListSelTracker::kModeMultiple), m_set(set) {
  m_orders.Open(LResKey(kCellTexts), nullptr, kResTypeStrings);
  SetFont(LFont(platform::FontKind::kSmallSystem));
  InsertColumns(0, 1);
  InsertRows(0, static_cast<int32_t>(m_set.Count()));
  m_set.AddListener(this, &CPlomChaseList::SetChanged);
}

CPlomChaseList::~CPlomChaseList() { m_set.RemoveListener(this, &CPlomChaseList::SetChanged); }

void CPlomChaseList::SetChanged(void* context, uint32_t kind, uint32_t index) {
  auto* const self = static_cast<CPlomChaseList*>(context);
  const auto row = static_cast<int32_t>(index);
  switch (kind) {
    case CChaseSet::kInserted:
      self->InsertRows(row, 1);
      break;
    case CChaseSet::kRemoved:
      self->RemoveRows(row, 1);
      break;
    case CChaseSet::kFieldsChanged:
      self->InvalRegion(CLRegion::Create(self->CellRect({0, row})));
      break;
    default:
      break;
  }
}

void CPlomChaseList::SetChaseMix(bool on) {
  if (m_chase_mix == on) return;
  m_chase_mix = on;
  CellSizeChanged();
}

void CPlomChaseList::SetFixedRate(bool on) {
  if (m_fixed_rate == on) return;
  m_fixed_rate = on;
  CellSizeChanged();
}

void CPlomChaseList::SetCueTarget(std::string_view type_key, int32_t number) {
  m_cue_type = LStr(type_key);
  m_cue_number = number;
}

std::vector<uint32_t> CPlomChaseList::SelectedRows() const {
  std::vector<uint32_t> rows;
  for (int32_t row = 0; row < Rows(); ++row) {
    if (Selection().Contains({0, row})) rows.push_back(static_cast<uint32_t>(row));
  }
  return rows;
}

int32_t CPlomChaseList::SelectedRow() const {
  const std::vector<uint32_t> rows = SelectedRows();
  return rows.empty() ? -1 : static_cast<int32_t>(rows.front());
}

void CPlomChaseList::SelectRow(uint32_t row) {
  if (row >= static_cast<uint32_t>(Rows())) return;
  SelectCell({0, static_cast<int32_t>(row)});
  ScrollIntoView({0, static_cast<int32_t>(row)});
}

LHandle<LScrapData> CPlomChaseList::CopyPayload() const {
  const std::vector<uint32_t> rows = SelectedRows();
  if (rows.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData(kChaseTypeText));
  for (const uint32_t row : rows) {
    const CChase* chase = m_set.Chase(row);
    if (!chase) continue;
    const std::vector<uint8_t> bytes = ChaseItemBytes(*chase);
    if (bytes.empty() || !AddScrapItem(scrap->Items(), "", kChsChaseType, bytes, 0)) return {};
    if (!PutCueSheetOp(*scrap, m_cue_type.View(), "", m_cue_number, chase->Name().View())) return {};
  }
  return scrap;
}

bool CPlomChaseList::Copy() {
  LScrap* clipboard = LScrap::Current();
  LHandle<LScrapData> payload = CopyPayload();
  if (!clipboard || !payload) return false;
  clipboard->Put(LHandle<LScrapProvider>(payload.Get()));
  return clipboard->HasType(kChaseTypeText);
}

void CPlomChaseList::Cut() {
  if (SelectedRow() < 0 || !Copy()) return;
  DeleteSelected();
}

void CPlomChaseList::DeleteSelected() {
  // Exactly the selected rows go, whatever lies between them.
  const std::vector<uint32_t> rows = SelectedRows();
  ClearSelection();
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) m_set.RemoveChase(*row);
}

uint32_t CPlomChaseList::Paste() {
  LScrap* clipboard = LScrap::Current();
  if (!clipboard) return 0;
  const platform::ClipboardEntry entry = clipboard->ReadEntry(kChaseTypeText);
  const int32_t selected = SelectedRow();
  auto at = static_cast<uint32_t>(selected >= 0 ? selected : Rows());
  const uint32_t first = at;
  uint32_t pasted = 0;
  for (size_t k = 0; k < entry.Count(); ++k) {
    const std::optional<std::span<const uint8_t>> bytes = entry.Item(k);
    if (!bytes) break;
    LMemStrm in(*bytes);
    auto chase = std::make_unique<CChase>();
    if (!chase->ReadSingle(in)) break;
    if (m_set.InsertChase(at, std::move(chase)) < 0) break;
    ++at;
    ++pasted;
  }
  if (pasted > 0) {
    SetSelection(CLRegion::Create(
        {0, static_cast<int32_t>(first), 1, static_cast<int32_t>(first + pasted)}));
  }
  return pasted;
}

std::string CPlomChaseList::RowText(uint32_t row) const {
  const CChase* chase = m_set.Chase(row);
  if (!chase) return {};
  std::string text;
  if (m_chase_mix) text += std::to_string(row + 1) + "  ";
  text += chase->Name().View();
  if (!m_fixed_rate) text += "  " + Number(chase->Rate(), 2);
  text += "  " + std::to_string(chase->Fade()) + "%";
  if (!m_chase_mix) text += "  " + Number(chase->FadeIn(), 1) + "  " + Number(chase->FadeOut(), 1);
  const uint32_t order = chase->OrderOf();
  if (order < kOrderCount) text += std::string("  ") + std::string(m_orders.GetString(kFirstOrderText + order).View());
  return text;
}

void CPlomChaseList::GetCellText(CLPoint cell, std::string& text, bool& dimmed) {
  dimmed = false;
  text = RowText(static_cast<uint32_t>(cell.y));
}

void CPlomChaseList::FrameChanged(const CLRect& old_frame) {
  SetCellSize(static_cast<int32_t>(Frame().Width()), CellHeight());
  CTextListPane::FrameChanged(old_frame);
}

LMessage CPlomChaseList::Handle(const LMessage& in) {
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      const bool any = SelectedRow() >= 0;
      if (any) {
        bar->EnableCommand(LStdCmd_Copy);
        bar->EnableCommand(LStdCmd_Cut);
        bar->EnableCommand(LStdCmd_Delete);
      }
      LScrap* clipboard = LScrap::Current();
      if (clipboard && clipboard->HasType(kChaseTypeText)) bar->EnableCommand(LStdCmd_Paste);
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
  return CTextListPane::Handle(in);
}
