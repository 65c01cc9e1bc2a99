/*
 * Shows 512 channel levels as a sideways scrolling row of cells, with a header column whose texts
 * line up with the cells' lines. The list owns the levels and the options: Update stores levels,
 * LoadCell hands them to a cell's Show when a cell is filled, and PrepareCell sizes a cell for the
 * current options. The frame passes option changes on to the list and lays out again, then takes
 * the header positions from the list's prototype cell. For that reason the list's geometry has to
 * be settled before the headers are placed.
 */
#include "levels/monitor/mon_detail.h"

#include <algorithm>

#include "foundation/prefs/app_settings.h"
#include "foundation/res/str_list_res.h"
#include "foundation/text/numbers.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/layout/layout_script.h"
#include "ui/panes/pane_switch.h"

namespace {

constexpr char kDetailCellLayout[] = "MONDTLCELL";
constexpr char kFrameLayout[] = "MONDTLF";
constexpr char kUnlitMeter[] = "DTLMTROF";
constexpr char kLitMeter[] = "DTLMTRON";
constexpr int32_t kHeaderMargin = 4;
// What the cells are sized for: the widest channel number and value.
constexpr std::string_view kWidestText = "999";

LFont CellFont(bool bold) {
  LFont font(platform::FontKind::kSmallSystem);
  if (bold) font.WithTrait(LFont::kBold);
  return font;
}

// Both meter pictures, shared by every cell; loaded again while missing, so
// a cell made before the resources were reachable does not keep them away.
struct MeterPictures {
  LHandle<LImage> unlit;
  LHandle<LImage> lit;

  static MeterPictures& Get() {
    static MeterPictures pictures;
    if (!pictures.unlit || !pictures.unlit->IsValid()) {
      LImage::SetChecked(pictures.unlit, new LPngImage(kUnlitMeter));
      LImage::SetChecked(pictures.lit, new LPngImage(kLitMeter));
    }
    return pictures;
  }
};

}  // namespace

SMonitorOptions SMonitorOptions::Current() {
  const CAppSettings* settings = CAppSettings::Instance();
  // Without settings, a root record or a Monitor record, the struct's defaults apply and both
  // texts are shown. Otherwise a nonzero field byte means on.
  const LRec* monitor = settings && settings->Root() ? settings->Root()->GetNested(kSetMonitor) : nullptr;
  if (!monitor) return {};
  return {monitor->GetU8(kMonitorShowValues) != 0, monitor->GetU8(kMonitorPercent) != 0};
}

CMonDetailCell::CMonDetailCell(CCellListPane* list)
    : CCellFrame(list),
      m_meter(this, this),
      m_channel(this, this),
      m_value(this, this),
      m_percent(this, this),
      m_separator(this) {
  const MeterPictures& pictures = MeterPictures::Get();
  m_meter.SetSteps(kMeterSteps);
  m_meter.SetPictures(pictures.unlit, pictures.lit, kMeterMargin);
  m_channel.SetFont(CellFont(false));
  m_channel.SetAlignment(platform::TextAlign::kCenter);
  m_value.SetFont(CellFont(true));
  m_value.SetAlignment(platform::TextAlign::kRight);
  m_percent.SetFont(CellFont(false));
  m_percent.SetAlignment(platform::TextAlign::kRight);
  LStrListResRef layout;
  layout.Open(kDetailCellLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CMonDetailCell::~CMonDetailCell() = default;

// Channels count from 0 here and from 1 on screen, so channel 0 reads "1". An option that is off
// only blanks its text here; hiding the pane is left to Prepare. By the header's formula level 64
// gives 25 percent.
void CMonDetailCell::Show(int32_t channel, uint8_t level, const SMonitorOptions& options) {
  m_meter.SetLevel(level);
  m_channel.SetText(FormatLong(channel + 1).View());
  m_value.SetText(options.values ? FormatULong(level).View() : std::string_view());
  m_percent.SetText(options.percent ? FormatLong(LevelToPercent(level)).View() : std::string_view());
}

void CMonDetailCell::Prepare(const SMonitorOptions& options) {
  // Channel numbers end at 512 and levels at 255, so three wide digits leave room for all of them
  // and the cell's width need not follow the levels. The placeholders stay until Show replaces
  // them.
  m_channel.SetText(kWidestText);
  m_value.SetText(kWidestText);
  m_percent.SetText(kWidestText);
  ShowPane(m_value, options.values);
  ShowPane(m_percent, options.percent);
  ChangeState(LPaneState::kRelayout);
}

CMonDetailList::CMonDetailList(LScrollFrame* scroll)
    : CCellListPane(scroll, scroll, LListSelTracker::kModeNone, false, false) {
  // The options are read and the row and columns made before the prototype cell is asked for, as
  // PrepareCell works from m_options. In this constructor's body virtual calls already reach this
  // class's CreateCell and PrepareCell; from the base's constructor they would not.
  m_options = SMonitorOptions::Current();
  InsertRows(0, 1);
  InsertColumns(0, kChannels);
  PrototypeCell();
}

std::unique_ptr<CCellFrame> CMonDetailList::CreateCell() { return std::make_unique<CMonDetailCell>(this); }

bool CMonDetailList::LoadCell(CCellFrame& frame, CLPoint position) {
  // The list is one row of 512 columns; the check also guards the index into m_levels.
  if (position.x < 0 || position.x >= kChannels || position.y != 0) return false;
  static_cast<CMonDetailCell&>(frame).Show(position.x, m_levels[static_cast<size_t>(position.x)], m_options);
  return true;
}

void CMonDetailList::PrepareCell(CCellFrame& frame) {
  CCellListPane::PrepareCell(frame);
  static_cast<CMonDetailCell&>(frame).Prepare(m_options);
}

void CMonDetailList::SetOptions(const SMonitorOptions& options) {
  // Equal options return early, which spares the cells a new sizing.
  if (options == m_options) return;
  m_options = options;
  ChangeState(LPaneState::kRelayout);
}

// Stores each changed level, on screen or not, because LoadCell takes it from m_levels when the
// channel is scrolled into view. The visible columns are the half-open range first to end, cut off
// at 512: with first 510 and 8 visible columns, end is 512.
void CMonDetailList::Update(const CDmxFrame& frame) {
  const int32_t first = FirstColumn();
  const int32_t end = std::min(first + VisibleColumns(), kChannels);
  BatchScope batch(*this);
  for (int32_t channel = 0; channel < kChannels; ++channel) {
    const uint32_t slot = static_cast<uint32_t>(channel) + 1;
    const uint8_t level = slot < frame.Length() ? frame[slot] : 0;
    uint8_t& stored = m_levels[static_cast<size_t>(channel)];
    if (stored == level) continue;
    stored = level;
    if (channel >= first && channel < end) UpdateCell({channel, 0});
  }
}

void CMonDetailList::ScrollToChannel(int32_t channel) {
  const int32_t full = FullColumns();
  // With 20 full columns, channel 100 gives first column 90, channel 505 gives 492 (the last full
  // page) and channel 3 gives 0. The outer max also covers a list wider than all 512 columns,
  // where the page limit turns negative.
  ScrollTo(std::max(std::min(channel - full / 2, kChannels - full), 0), 0);
  // A channel out of range still scrolls to the nearest end but leaves the selection alone.
  if (channel >= 0 && channel < kChannels) SelectCell({channel, 0});
}

// The list is built with the scroll frame's address, so m_list has to stay declared after
// m_scroll; it is then also destroyed first.
CMonDetailFrame::CMonDetailFrame(LPane* owner)
    : LFrame(owner, owner),
      m_headers{{{this, this}, {this, this}, {this, this}}},
      m_separator(this),
      m_scroll(this, this, LScrollFrame::kHorizontalBar, false),
      m_list(&m_scroll) {
  LStrListResRef strings;
  strings.Open(kFrameLayout, nullptr, kResTypeStrings);
  for (int32_t i = 0; i < 3; ++i) {
    LTextPane& header = Header(i);
    header.SetText(strings.GetString(static_cast<uint32_t>(i)).View());
    // Header 1 names the value line, which is bold in the cells; the order is channel, value,
    // percent.
    header.SetFont(CellFont(i == 1));
    header.SetAlignment(platform::TextAlign::kRight);
  }
  m_scroll.SetContent(&m_list);
  LStrListResRef layout;
  layout.Open(kFrameLayout, nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
  // The list already holds these options and returns at once from its own SetOptions; the call is
  // made for the headers' visibility and the layout.
  SetOptions(m_list.Options());
}

CMonDetailFrame::~CMonDetailFrame() = default;

void CMonDetailFrame::SetOptions(const SMonitorOptions& options) {
  ShowPane(Header(1), options.values);
  ShowPane(Header(2), options.percent);
  m_list.SetOptions(options);
  // The scroll frame is laid out before this frame, since AfterEngine reads the list's and the
  // prototype cell's frames to place the headers.
  m_scroll.Layout();
  Relayout();
}

// Runs the base's step first and then overrides the header frames it may have set. Without a
// prototype cell there is nothing to align to, and the headers stay where they are.
void CMonDetailFrame::AfterEngine(LLayoutScript& engine) {
  LFrame::AfterEngine(engine);
  auto* cell = static_cast<CMonDetailCell*>(m_list.PrototypeCell());
  if (!cell) return;
  // The cells' text lines in this frame's coordinates: the list's offset in
  // the scroll frame and the scroll frame's in this one.
  const int32_t offset = m_scroll.Frame().top + m_list.Frame().top;
  LTextPane* const lines[] = {&cell->ChannelText(), &cell->ValueText(), &cell->PercentText()};
  // Stops the right edge at the left margin: with the separator at 6 the headers get a width of 0,
  // not a negative one.
  const int32_t right = std::max(m_separator.Frame().left - kHeaderMargin, kHeaderMargin);
  for (int32_t i = 0; i < 3; ++i) {
    LTextPane& header = Header(i);
    LTextPane& line = *lines[i];
    const int32_t baseline = offset + line.Frame().top + line.PrefHeight(LTextPane::kHintBaseline);
    // Aligns baselines, not tops, as the fonts can differ. With offset 10, a line at 20 and its
    // baseline 9 down, the shared baseline is 39; a header whose own baseline is 11 down then
    // starts at 28.
    const int32_t top = baseline - header.PrefHeight(LTextPane::kHintBaseline);
    header.SetFrame({kHeaderMargin, top, right, top + header.PrefHeight(LTextPane::kHintOneLine)});
  }
}
