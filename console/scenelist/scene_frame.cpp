/*
 * Sets a column header over the scrolled scene list and keeps its titles shown and placed like the
 * controls of a row. The flags live in the list: each setter changes them there first and then
 * runs ApplyColumns, which reads them back, shows the matching titles and ends in PlaceHeader. A
 * change of the console's wait setting takes the same path through OnState. Positions are measured
 * on the list's prototype row, and again once the frame has been laid out.
 */
#include "console/scenelist/scene_frame.h"

#include "console/scenes/scene_set.h"
#include "console/state/console_state.h"
#include "console/window/console_context.h"
#include "ui/layout/layout_script.h"

namespace {

constexpr char kFrameResource[] = "SCENEFRM";

}  // namespace

CSceneFrame::CSceneFrame(LPane* parent, CConsoleContext* context)
    : LFrame(parent, parent),
      m_context(context),
      m_header(this, kHeaderAlignLeft, false, 0),
      m_scroll(this, this, LScrollFrame::kVerticalBar, true),
      m_list(&m_scroll, &m_scroll, context) {
  m_texts.Open(kFrameResource, nullptr, kResTypeStrings);
  const LFont font(platform::FontKind::kSmallSystem);
  // Title n is string n + 1, since string 0 names an undo step; the titles must stand in the order
  // of HeaderItem, which ApplyColumns and PlaceHeader use as index.
  for (uint32_t n = 0; n < kHeaderItems; ++n)
    m_header.AddItem(m_texts.GetString(n + 1).View(), font);
  m_scroll.SetContent(&m_list);
  ApplyColumns();
  if (m_context->state) m_context->state->AddListener(this, &OnState);
  LStrListResRef layout;
  layout.Open(kFrameResource, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CSceneFrame::~CSceneFrame() {
  if (m_context->state) m_context->state->RemoveListener(this, &OnState);
}

void CSceneFrame::OnState(void* context, LRecChange& change) {
  auto& self = *static_cast<CSceneFrame*>(context);
  if (change.record == self.m_context->state->Root() && change.kind == LRecChangeKind::kValue &&
      change.field == kCslUseWait) {
    self.ApplyColumns();
  }
}

void CSceneFrame::SetMixSlot(uint16_t slot) {
  if (slot == Flags().mix_slot) return;
  // The list must take the value first: Flags() is the list's own, and ApplyColumns would
  // otherwise show the titles for the old slot.
  m_list.SetMixSlot(slot);
  ApplyColumns();
}

void CSceneFrame::SetNumbersShown(bool shown) {
  if (shown == Flags().numbers) return;
  m_list.SetNumbersShown(shown);
  ApplyColumns();
}

void CSceneFrame::SetSingleFade(bool single) {
  if (single == Flags().single_fade) return;
  m_list.SetSingleFade(single);
  ApplyColumns();
}

void CSceneFrame::SetWaitAndLink(bool shown) {
  if (shown == Flags().wait_and_link) return;
  m_list.SetWaitAndLink(shown);
  ApplyColumns();
}

void CSceneFrame::ApplyColumns() {
  const SSceneViewFlags& flags = Flags();
  const LRec* state = m_context->state ? m_context->state->Root() : nullptr;
  const bool use_wait = state && state->GetU8(kCslUseWait) != 0;
  m_header.ShowItem(kHdrMixSlot, flags.mix_slot != 0);
  m_header.ShowItem(kHdrNumber, flags.numbers);
  m_header.ShowItem(kHdrName, true);
  m_header.ShowItem(kHdrDelays, !flags.single_fade);
  m_header.ShowItem(kHdrFades, !flags.single_fade);
  m_header.ShowItem(kHdrFade, flags.single_fade);
  m_header.ShowItem(kHdrWait, flags.wait_and_link && use_wait);
  m_header.ShowItem(kHdrLink, flags.wait_and_link);
  PlaceHeader();
}

CCellFrame* CSceneFrame::MeasuringCell() {
  CCellFrame* cell = m_list.PrototypeCell();
  // A list without a width has nothing to lay the row out in, so the cell comes back with whatever
  // frame it has.
  if (!cell || m_list.CellWidth() <= 0) return cell;
  // Cells lie in the list's parent's coordinates, as the list does.
  const CLRect list = m_list.Frame();
  const CLRect place{list.left, list.top, list.left + m_list.CellWidth(),
                     list.top + m_list.CellHeight()};
  if (cell->Frame() != place) cell->SetFrame(place);
  return cell;
}

SSceneColumns CSceneFrame::Columns() {
  SSceneColumns columns;
  auto* cell = static_cast<CSceneCell*>(MeasuringCell());
  if (!cell) return columns;
  // Pane frames are relative to their parent: the scroll frame's left edge plus the cell's gives
  // the row's origin in this frame. With 4 and 0, a link control at 300 to 340 comes out as 304 to
  // 344.
  const int32_t origin = m_scroll.Frame().left + cell->Frame().left;
  const auto span = [origin](const LPane& pane) {
    return SSceneColumns::Span{origin + pane.Frame().left, origin + pane.Frame().right};
  };
  for (uint32_t n = 0; n < kSceneTimeCount; ++n)
    columns.times[n] = span(cell->Time(static_cast<SceneTime>(n)));
  columns.link = span(cell->Link());
  return columns;
}

void CSceneFrame::PlaceHeader() {
  auto* cell = static_cast<CSceneCell*>(MeasuringCell());
  if (!cell) return;
  // Cell coordinates to the header's.
  const int32_t origin = m_scroll.Frame().left + cell->Frame().left - m_header.Frame().left;
  const auto left = [origin](LPane& pane) { return origin + pane.Frame().left; };
  // With an origin of 4 and the two controls at 100 and 140, the title goes to (104 + 144) / 2 =
  // 124.
  const auto halfway = [&](SceneTime up, SceneTime down) {
    return (left(cell->Time(up)) + left(cell->Time(down))) / 2;
  };
  const CLRect name = cell->Name().Frame();
  m_header.PlaceItem(kHdrMixSlot, origin, kHeaderAlignLeft);
  m_header.PlaceItem(kHdrNumber, left(cell->Number()), kHeaderAlignLeft);
  m_header.PlaceItem(kHdrName, origin + (name.left + name.right) / 2, kHeaderAlignCenter);
  m_header.PlaceItem(kHdrDelays, halfway(SceneTime::kUpDelay, SceneTime::kDownDelay),
                     kHeaderAlignLeft);
  m_header.PlaceItem(kHdrFades, halfway(SceneTime::kUpFade, SceneTime::kDownFade),
                     kHeaderAlignLeft);
  // The up delay is hidden while this title shows, but a hidden control keeps its frame and can
  // still be measured.
  m_header.PlaceItem(kHdrFade, left(cell->Time(SceneTime::kUpDelay)), kHeaderAlignLeft);
  m_header.PlaceItem(kHdrWait, left(cell->Time(SceneTime::kWait)), kHeaderAlignLeft);
  m_header.PlaceItem(kHdrLink, left(cell->Link()), kHeaderAlignLeft);
}

void CSceneFrame::AfterEngine(LLayoutScript& engine) {
  // The base class goes first, so that the header and the scroll frame have their new frames when
  // the titles are placed.
  LFrame::AfterEngine(engine);
  PlaceHeader();
}

void CSceneFrame::StateChanged(LPaneState state) {
  LFrame::StateChanged(state);
  if (state == LPaneState::kRelayout) PlaceHeader();
}

int32_t CSceneFrame::CreateScene(uint32_t group) {
  return m_list.CreateScene(group, m_texts.GetString(kTxtCreate).View());
}

void CSceneFrame::FillNumbers() {
  // Works on the scene set itself; the list follows through its own listener there.
  m_context->scenes->FillNumbers(this, m_texts.GetString(kTxtFillNumbers).View());
}

void CSceneFrame::SortByNumber() {
  m_context->scenes->OrderByNumber(this, m_texts.GetString(kTxtSortByNumber).View());
}

void CSceneFrame::NumberByOrder() {
  m_context->scenes->NumberByOrder(this, m_texts.GetString(kTxtNumberByOrder).View());
}
