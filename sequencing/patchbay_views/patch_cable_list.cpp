/*
 * Builds the rows of jack cells and keeps their contents in step with the patch set. A cell
 * arranges its number, jack picture and name through a layout script, whose variables carry the
 * side and the names flag. The list hands its flag to the cells in PrepareCell, fills in number
 * and name in LoadCell, and turns typing in a name field into a name edit of the set. Renames come
 * back through the set's listener, which updates the one column concerned.
 */
#include "sequencing/patchbay_views/patch_cable_list.h"

#include <string>

#include "foundation/res/str_list_res.h"
#include "sequencing/patchbay/patch_set.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/layout/layout_script.h"

namespace {

// The jack picture, loaded once for every cell of every list.
const LHandle<LImage>& PatchJackPicture() {
  // The lambda runs on the first call; later calls hand back the same picture.
  static const LHandle<LImage> picture = [] {
    LHandle<LImage> image;
    LImage::SetChecked(image, new LPngImage(LResKey(kPatchJackPicture)));
    return image;
  }();
  return picture;
}

// The first `count` characters of UTF-8 text (continuation bytes stay with
// their character).
std::string FirstNameCharacters(const std::string& text, size_t count) {
  size_t end = 0;
  size_t characters = 0;
  while (end < text.size()) {
    // Bytes of the form 10xxxxxx continue a character, so the count rises at lead bytes alone. The
    // loop stops at the lead byte after the last wanted character: with count 2, "aéb" (four
    // bytes) is cut after byte 3 and gives "aé".
    if ((static_cast<uint8_t>(text[end]) & 0xC0) != 0x80) {
      if (characters == count) break;
      ++characters;
    }
    ++end;
  }
  return text.substr(0, end);
}

}  // namespace

CPatchBayCell::CPatchBayCell(CCellListPane* list, bool output_side)
    : CCellFrame(list),
      m_number(this, this),
      m_jack(this, this),
      m_name(this, this),
      m_separator(this),
      m_output_side(output_side) {
  m_number.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_number.SetAlignment(platform::TextAlign::kCenter);
  m_jack.SetPicture(PatchJackPicture());
  m_jack.SetFitMode(LPicturePane::kCentre);
  m_name.SetTextStyle(LFont(platform::FontKind::kSmallSystem));
  m_name.ChangeState(LPaneState::kHide);
  LStrListResRef layout;
  layout.Open(kPatchJackCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CPatchBayCell::~CPatchBayCell() = default;

void CPatchBayCell::SetShowNames(bool show) {
  // The flag is kept on the input side too, where no name field appears, because SetEngineVars
  // needs it for the cell's width.
  m_show_names = show;
  const bool field = show && m_output_side;
  m_name.ChangeState(field ? LPaneState::kShow : LPaneState::kHide);
  m_name.ChangeState(field ? LPaneState::kEnable : LPaneState::kDisable);
  ChangeState(LPaneState::kRelayout);
}

void CPatchBayCell::SetEngineVars(LLayoutScript& engine) {
  CCellFrame::SetEngineVars(engine);
  // With names on, an input cell sets 0, 1, 0 and an output cell 1, 1, 1.
  engine.SetVar("side", m_output_side ? 1 : 0);
  engine.SetVar("vwnamw", m_show_names ? 1 : 0);
  engine.SetVar("vwnamh", m_show_names && m_output_side ? 1 : 0);
}

CPlomPatchCblList::CPlomPatchCblList(LHandler* owner, LPane* parent, CPatchSet& set, bool output_side)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, false, false),
      m_set(set),
      m_output_side(output_side) {
  InsertRows(0, 1);
  InsertColumns(0, kChannels);
  PrototypeCell();
  // Input cells show no names, so the output list alone listens; the destructor must undo this
  // under the same condition.
  if (m_output_side) m_set.AddListener(this, &CPlomPatchCblList::OnSetChange);
}

CPlomPatchCblList::~CPlomPatchCblList() {
  if (m_output_side) m_set.RemoveListener(this, &CPlomPatchCblList::OnSetChange);
}

void CPlomPatchCblList::OnSetChange(void* context, uint32_t kind, uint32_t index) {
  auto& self = *static_cast<CPlomPatchCblList*>(context);
  // Column and channel index are the same number. With names hidden there is nothing to refresh.
  if (kind == CPatchSet::kNameChanged && self.m_show_names && index < static_cast<uint32_t>(kChannels)) {
    self.UpdateCell({static_cast<int32_t>(index), 0});
  }
}

void CPlomPatchCblList::SetShowNames(bool show) {
  if (show == m_show_names) return;
  // The flag must change before the cells are prepared again, since PrepareCell reads it.
  m_show_names = show;
  ReleaseCells();
  PrepareAllCells();
  if (CCellFrame* prototype = PrototypeCell()) {
    SetCellSize(prototype->PrefWidth(0), prototype->PrefHeight(0));
  }
  LMessage(LPane_Pref, this, Parent()).Send();
}

CPlomPatchCblList::SJackPosition CPlomPatchCblList::JackPosition() {
  auto* cell = static_cast<CPatchBayCell*>(PrototypeCell());
  if (!cell) return {};
  // The frames read below are valid only after the layout has run for the current names flag.
  cell->Relayout();
  // The cell's panes lie in its own coordinates, wherever the list last
  // placed it.
  const CLRect number = cell->Number().Frame();
  const CLRect jack = cell->Jack().Frame();
  SJackPosition position;
  position.baseline = number.top + cell->Number().PrefHeight(LTextPane::kHintBaseline);
  // A jack at top 14 with height 16 has its middle at 22.
  position.middle = static_cast<int32_t>(jack.top + jack.Height() / 2);
  position.edge = m_output_side ? number.top : number.bottom;
  return position;
}

std::unique_ptr<CCellFrame> CPlomPatchCblList::CreateCell() {
  return std::make_unique<CPatchBayCell>(this, m_output_side);
}

void CPlomPatchCblList::PrepareCell(CCellFrame& frame) {
  static_cast<CPatchBayCell&>(frame).SetShowNames(m_show_names);
}

bool CPlomPatchCblList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y != 0 || position.x < 0 || position.x >= kChannels) return false;
  auto& cell = static_cast<CPatchBayCell&>(frame);
  cell.Number().SetText(std::to_string(position.x + 1));
  if (m_output_side && m_show_names) {
    cell.Name().SetText(m_set.ChannelName(static_cast<uint32_t>(position.x)).View());
  }
  return true;
}

void CPlomPatchCblList::PlaceCells() {
  // The cells are placed first, so the receiver of the message finds the new first column.
  CCellListPane::PlaceCells();
  LMessage(CPlomPatchCblList_View, this, Parent()).Send();
}

LMessage CPlomPatchCblList::Handle(const LMessage& in) {
  if (in.Is(LEditText_Change)) {
    CLPoint position;
    auto* cell = static_cast<CPatchBayCell*>(FindCellOf(in.Origin(), &position));
    // The origin must be the name field of a cell in a valid column; other edit messages go on to
    // the base class.
    if (cell && in.Origin() == &cell->Name() && position.x >= 0 && position.x < kChannels) {
      const std::string name = FirstNameCharacters(cell->Name().GetText(), CPatchBayCell::kNameChars);
      m_set.SetName(this, static_cast<uint32_t>(position.x), name, true);
      return LMessage::Empty();
    }
  }
  return CCellListPane::Handle(in);
}
