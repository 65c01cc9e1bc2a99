/*
 * Builds one row of the scene list from a label, edits and number controls, and decides which of
 * them are seen and in what colours. The constructor hides the optional controls and loads the
 * layout; later the list calls ApplyFlags for the columns, SetMode for the selection and
 * SetRowColor for the plain background. Mode and row colour are kept apart and joined in
 * ApplyBackground, so the order of those two calls does not matter.
 */
#include "console/scenelist/scene_cell.h"

#include "foundation/res/str_list_res.h"
#include "ui/draw/draw_context.h"
#include "ui/layout/layout_script.h"
#include "ui/lists/cell_list.h"

namespace {

constexpr char kCellLayout[] = "SCENECELL";
constexpr uint32_t kTimePrecision = 1;  // tenths of a second
constexpr int32_t kRingInset = 2;

void Show(LPane& pane, bool shown) {
  pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide);
}

}  // namespace

CSceneCell::CSceneCell(CCellListPane* list)
    : CCellFrame(list),
      m_label(this, this),
      m_number(this, this, LNumEdit::kDecimals, 0),
      m_name(this, this),
      m_times{{{this, this, kTimePrecision, 0},
               {this, this, kTimePrecision, 0},
               {this, this, kTimePrecision, 0},
               {this, this, kTimePrecision, 0},
               {this, this, kTimePrecision, 0}}},
      m_link(this, this, 0, 0),
      m_separator(this) {
  m_label.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_label.SetAlignment(platform::TextAlign::kRight);
  for (CNumVol& time : m_times) {
    time.SetRange(0.0f, kMaxTime, kTimeStep);
    time.SetValue(kInitialTime);
  }
  m_link.SetRange(-kLinkLimit, kLinkLimit, 1.0f);
  m_link.SetValue(0.0f);
  // Until the list applies its flags.
  Show(m_label, false);
  Show(m_number, false);
  Show(Time(SceneTime::kWait), false);
  Show(m_link, false);
  LStrListResRef layout;
  layout.Open(kCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CSceneCell::~CSceneCell() = default;

// Finds the control by address, so a pane of another cell gives false; `which` is then left as the
// caller set it.
bool CSceneCell::FindTime(const LHandler* pane, SceneTime& which) const noexcept {
  for (uint32_t n = 0; n < kSceneTimeCount; ++n) {
    if (pane == &m_times[n]) {
      which = static_cast<SceneTime>(n);
      return true;
    }
  }
  return false;
}

void CSceneCell::ApplyFlags(const SSceneViewFlags& flags, bool use_wait) {
  // One bit per child in child order, set when the child is visible: with only the first and third
  // visible the result is 1 + 4 = 5. Comparing the value before and after the changes tells
  // whether a new layout is needed.
  const auto shown = [this] {
    uint32_t bits = 0;
    uint32_t bit = 1;
    for (const LPane& pane : Children().Items<LPane>()) {
      if (pane.IsVisible()) bits |= bit;
      bit <<= 1;
    }
    return bits;
  };
  const uint32_t before = shown();
  Show(m_label, flags.mix_slot != 0);
  Show(m_number, flags.numbers);
  // With a single fade, only the up fade stays visible of the delays and fades.
  Show(Time(SceneTime::kUpDelay), !flags.single_fade);
  Show(Time(SceneTime::kDownDelay), !flags.single_fade);
  Show(Time(SceneTime::kDownFade), !flags.single_fade);
  Show(Time(SceneTime::kWait), flags.wait_and_link && use_wait);
  Show(m_link, flags.wait_and_link);
  if (shown() != before) Relayout();
}

void CSceneCell::SetMode(uint8_t mode) {
  m_mode = mode;
  m_label.SetColor(LColorSpec::FromIndex(mode == 2 ? 1 : 0));
  ApplyBackground();
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

void CSceneCell::SetRowColor(const LHandle<LColorSpec>& color) {
  if (LColorSpec::Equals(color, m_row_color)) return;
  m_row_color = color;
  // A selected row only remembers the colour; SetMode(0) brings it out later through
  // ApplyBackground.
  if (m_mode != 0) return;
  ApplyBackground();
  InvalRect(CLRegion::Create(Frame()), CLRegion::Create(Frame()));
}

void CSceneCell::ApplyBackground() {
  switch (m_mode) {
    case 1:
      SetBackground(LColorSpec::FromIndex(1));
      break;
    case 2:
      SetBackground(LColorSpec::FromIndex(3));
      break;
    default:
      SetBackground(m_row_color);
      break;
  }
}

void CSceneCell::Draw(LDrawContext& context) {
  CCellFrame::Draw(context);
  if (m_mode != 1) return;
  const CLRect f = Frame();
  const CLRect ring{f.left + kRingInset, f.top + kRingInset, f.right - kRingInset,
                    f.bottom - kRingInset};
  // Each side takes 2 pixels off, so a 6 by 6 frame still leaves a 2 by 2 ring; anything smaller
  // has no room for opposite edges and gets no ring.
  if (ring.right - ring.left < 2 || ring.bottom - ring.top < 2) return;
  const LHandle<LColor> color = LColorSpec::ToColor(LColorSpec::FromIndex(3));
  context.FillRect({ring.left, ring.top, ring.right, ring.top + 1}, color.Get(), 0);
  context.FillRect({ring.left, ring.bottom - 1, ring.right, ring.bottom}, color.Get(), 0);
  context.FillRect({ring.left, ring.top, ring.left + 1, ring.bottom}, color.Get(), 0);
  context.FillRect({ring.right - 1, ring.top, ring.right, ring.bottom}, color.Get(), 0);
}
