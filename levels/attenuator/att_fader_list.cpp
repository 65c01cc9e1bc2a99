/*
 * Shows a gain slider and a curve number for each DMX channel and turns what the user does there
 * into edits of a shared CAttCurveSet. Cell messages enter Handle, pass through HandleCellMessage
 * to SetGains or SetCurves and change the set; the set's notice comes back through SetChanged,
 * which reloads the cells from it. The last edit's kind, channel and selection are remembered to
 * decide whether the next one merges into its undo step. The gain table also travels by drag and
 * drop, and m_dragger is set while a drag of the list's own runs.
 */
#include "levels/attenuator/att_fader_list.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/window/dmx_line_state.h"
#include "engine/modules/last_used.h"
#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/undo_strm.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/dnd/dragger.h"
#include "ui/dnd/drop.h"
#include "ui/draw/font.h"

namespace {

constexpr char kFaderCellLayout[] = "FDRCELL";
constexpr uint32_t kCurveStepText = 0;  // FDRLIST 0
// The edit kinds start at 1, so m_last_kind, 0 in a new list, matches neither and the first edit
// opens its own undo step.
constexpr uint32_t kGainEdit = 1;
constexpr uint32_t kCurveEdit = 2;
constexpr uint64_t kFaderStepContext = 0x41544652;  // a group record; the set's steps inside it replay

const LScrapFlavor& GainFlavor() {
  static const LScrapFlavor flavor{LStr(), kAttGainType};
  return flavor;
}

// The scene level a gain drags out as, and the gain a dropped level becomes.
uint8_t LevelOfGain(uint16_t gain) {
  // Rounds to the nearest level: unity, 256, gives 65408 >> 8 = 255, and 128 gives 128. The cap
  // serves gains above unity, as 300 would come to 299 and wrap in the byte.
  return static_cast<uint8_t>(std::min<uint32_t>(255, (uint32_t{gain} * 255 + 128) >> 8));
}
// Not an exact inverse, since 257 gains share 256 levels: gain 128 drags out as level 128 and
// returns as (32768 + 127) / 255 = 129. The ends hold: 0 gives 0 and 255 gives 256.
uint16_t GainOfLevel(uint8_t level) { return static_cast<uint16_t>((uint32_t{level} * 256 + 127) / 255); }

}  // namespace

CAttFaderCell::CAttFaderCell(CCellListPane* list)
    : CCellFrame(list), m_number(this, this), m_slider(this), m_curve(this, this, 0, 0), m_separator(this) {
  m_number.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_slider.SetRange(0, CChanGainTable::kUnity);
  m_curve.SetRange(0, static_cast<float>(CAttFaderList::kMaxCurveNumber), 1);
  LStrListResRef layout;
  layout.Open(LResKey(kFaderCellLayout), nullptr, kResTypeLayout);
  SetLayout(layout, LLayoutMode::kLive);
}

CAttFaderCell::~CAttFaderCell() = default;

void CAttFaderCell::Show(uint32_t channel, uint16_t gain, uint16_t curve, uint32_t curve_count) {
  m_number.SetText(std::to_string(channel + 1));
  m_slider.SetValue(gain);
  // The upper limit follows the set's curve count, so it is set again on each load, ahead of the
  // value.
  m_curve.SetRange(0, static_cast<float>(std::min(curve_count, CAttFaderList::kMaxCurveNumber)), 1);
  m_curve.SetValue(static_cast<float>(curve));
  // No curve reads as an empty field, unless the user is typing in it.
  if (curve == 0 && !m_curve.HasFlags(LPane::kFocused)) m_curve.SetText("");
}

CAttFaderList::CAttFaderList(LHandler* owner, LPane* parent, CAttCurveSet& set)
    : CCellListPane(owner, parent, LListSelTracker::kModeMultiple, true, false), m_set(set), m_undo_parent(this) {
  m_texts.Open(LResKey(kTexts), nullptr, kResTypeStrings);
  InsertRows(0, 1);
  InsertColumns(0, static_cast<int32_t>(kAttChannels));
  PrototypeCell();
  m_set.AddListener(this, &CAttFaderList::SetChanged);
}

CAttFaderList::~CAttFaderList() {
  // Unhooked first, so that no notice reaches a list being torn down. The dragger holds a pointer
  // to this list and goes while the other members still exist.
  m_set.RemoveListener(this, &CAttFaderList::SetChanged);
  m_dragger.reset();
}

std::unique_ptr<CCellFrame> CAttFaderList::CreateCell() { return std::make_unique<CAttFaderCell>(this); }

bool CAttFaderList::LoadCell(CCellFrame& frame, CLPoint position) {
  if (position.y != 0 || position.x < 0 || position.x >= static_cast<int32_t>(kAttChannels)) return false;
  const auto channel = static_cast<uint32_t>(position.x);
  // The cast relies on CreateCell making nothing but CAttFaderCell.
  static_cast<CAttFaderCell&>(frame).Show(channel, m_set.Gains().gain[channel], m_set.ChannelCurve(channel),
                                          m_set.CurveCount());
  return true;
}

void CAttFaderList::SetChanged(void* context, uint32_t code, int32_t index) {
  auto* self = static_cast<CAttFaderList*>(context);
  switch (code) {
    case CAttCurveSet::kCurveInserted:
    case CAttCurveSet::kCurveRemoved:
      // Each loaded cell took its number field's limit from the old curve count, so all of them
      // are dropped and loaded again.
      self->ReleaseCells();
      self->UpdateAllCells();
      break;
    case CAttCurveSet::kChannelCurveChanged:
    case CAttCurveSet::kGainChanged:
      // A negative index names no column and is skipped.
      if (index >= 0) self->UpdateCell({index, 0});
      break;
    default:
      break;
  }
}

// Compares the edit with the last one and records it in the same call, so it must run once per
// edit: a second call for the same edit would return true. Slider, curve number, slider on one
// channel gives the kinds 1, 2, 1, so the third edit starts a new step.
bool CAttFaderList::Continues(uint32_t kind, int32_t channel, const CLRegion& selection) {
  const bool same = kind == m_last_kind && channel == m_last_channel && selection == m_last_selection;
  m_last_kind = kind;
  m_last_channel = channel;
  m_last_selection = selection;
  return same;
}

// Changes a copy of the whole table and hands it over in one call, so many selected channels still
// make one step. A channel outside the selection changes alone; otherwise, and for -1, the
// selection decides. A channel past the last returns before Continues, leaving the remembered edit
// as it was.
void CAttFaderList::SetGains(int32_t channel, const CLRegion& selection, uint16_t gain) {
  CChanGainTable table = m_set.Gains();
  if (channel >= 0 && !selection.Contains({channel, 0})) {
    if (channel >= static_cast<int32_t>(kAttChannels)) return;
    table.gain[static_cast<uint32_t>(channel)] = gain;
  } else {
    for (uint32_t c = 0; c < kAttChannels; ++c) {
      if (selection.Contains({static_cast<int32_t>(c), 0})) table.gain[c] = gain;
    }
  }
  // Repeated moves of one fader over one selection are one step.
  m_set.ApplyGainTable(m_undo_parent, table, Continues(kGainEdit, channel, selection));
}

void CAttFaderList::AllMax() {
  // With channel -1 the region alone decides, and it covers all the columns whatever is selected
  // in the list. Two calls in a row compare equal in Continues and merge.
  SetGains(-1, CLRegion::Create({0, 0, static_cast<int32_t>(kAttChannels), 1}), CChanGainTable::kUnity);
}

void CAttFaderList::SetCurves(uint32_t channel, uint16_t curve) {
  if (channel >= kAttChannels) return;
  const CLRegion selection = Selection();
  const bool in_selection = selection.Contains({static_cast<int32_t>(channel), 0});
  // Opened before the first assignment and alive until the function returns, so the assignments of
  // either branch fall inside one group. Continues is asked here, once for the whole group and not
  // per channel.
  CUndoStrm step(m_undo_parent, kFaderStepContext, CUndoStrm::kReplayGroup, m_texts.GetString(kCurveStepText).View(),
                 CUndoStrm::kGroupInside,
                 Continues(kCurveEdit, static_cast<int32_t>(channel), selection) ? CUndoStrm::kMergeContinue
                                                                                 : CUndoStrm::kMergeNone);
  if (!in_selection) {
    m_set.SetChannelCurve(m_undo_parent, channel, curve);
    return;
  }
  for (uint32_t c = 0; c < kAttChannels; ++c) {
    if (selection.Contains({static_cast<int32_t>(c), 0})) m_set.SetChannelCurve(m_undo_parent, c, curve);
  }
}

int32_t CAttFaderList::FirstVisibleColumn() const {
  return FirstColumn();
}

LHandle<LScrapData> CAttFaderList::DragPayload() const {
  LHandle<LScrapData> payload(new LScrapData);
  LGrowBuffer<uint8_t> buffer;
  // The stream is confined to this block and is gone before the buffer is read. A write error sets
  // the length to 0, which leaves the gain item out of the payload.
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    WriteGainFile(out, m_set.Gains());
    length = out.Error() == 0 ? out.Length() : 0;
  }
  if (length > 0) AddScrapItem(*payload, "", kAttGainType, std::span<const uint8_t>(buffer.Data(), length), 0);
  CSceneHandle scene;
  // Without a scene the payload still goes out, with the gains alone.
  if (!scene.CreateNew()) return payload;
  const SLastUsedValues first_run;
  scene.ApplyDefaultTimes(nullptr, CAppSettings::Instance(), first_run);
  std::vector<uint8_t> levels(kAttChannels + 1, 0);  // start code 0, then the channels
  for (uint32_t c = 0; c < kAttChannels; ++c) levels[c + 1] = LevelOfGain(m_set.Gains().gain[c]);
  scene.SetLevels(nullptr, levels.data(), static_cast<uint32_t>(levels.size()));
  const std::vector<uint8_t> item = SceneItemBytes(scene.Record());
  if (!item.empty()) AddScrapItem(*payload, "", SceneDragFlavor().code, item, 0);
  return payload;
}

// Unreadable bytes return false before the set is touched, so a bad drop changes nothing.
bool CAttFaderList::DropGains(std::span<const uint8_t> bytes) {
  LMemStrm in(bytes);
  CChanGainTable table;
  if (!ReadGainFile(in, table)) return false;
  m_set.ApplyGainTable(Parent(), table);
  return true;
}

bool CAttFaderList::DropScene(std::span<const uint8_t> bytes) {
  const LRecPtr scene = ReadSceneItem(bytes);
  if (!scene) return false;
  const auto levels = scene->U8Items(kScnTurn);
  CChanGainTable table;
  // Levels start at index 1, after the start code. Channels the scene doesn't reach get level 0
  // and so gain 0: 101 stored bytes fill channels 1 to 100 and the other 412 go to zero.
  for (uint32_t c = 0; c < kAttChannels; ++c) table.gain[c] = GainOfLevel(c + 1 < levels.size() ? levels[c + 1] : 0);
  m_set.ApplyGainTable(Parent(), table);
  return true;
}

// Takes the slider's vertical extent from the prototype cell, which has the layout the columns
// share, and adds the row's top. With the row at 10 and the slider from 20 to 120, y from 30 to
// 129 counts, across the full width of the list.
bool CAttFaderList::InSliderBand(CLPoint point) {
  auto* cell = static_cast<CAttFaderCell*>(PrototypeCell());
  if (!cell) return false;
  const CLRect slider = cell->Slider().Frame();
  const CLRect row = CellRect({FirstColumn(), 0});
  const CLRect frame = Frame();
  return point.x >= frame.left && point.x < frame.right && point.y >= row.top + slider.top &&
         point.y < row.top + slider.bottom;
}

void CAttFaderList::StartDrag() {
  m_dragger.reset();
  m_dragger = std::make_unique<CDragger>(this);
  m_dragger->SetPayload(DragPayload());
  // The picture of the drag is the list, in global coordinates.
  CLRect area = Frame();
  // The global origin in local coordinates; subtracting it turns local into global. If it is
  // (-300, -200), a left edge of 10 becomes 310.
  const CLPoint origin = GlobalToLocal({0, 0});
  area.Offset(-origin.x, -origin.y);
  m_dragger->SetRegion(CLRegion::Create(area));
}

// An empty optional means the message was not for a cell's controls, and Handle carries on with
// it. A message whose origin lies in no cell ends here too.
std::optional<LMessage> CAttFaderList::HandleCellMessage(const LMessage& in) {
  CLPoint position;
  auto* cell = static_cast<CAttFaderCell*>(FindCellOf(in.Origin(), &position));
  if (!cell || position.x < 0) return std::nullopt;
  const auto channel = static_cast<uint32_t>(position.x);
  if (in.Is(CSlider_Change) && in.Origin() == &cell->Slider()) {
    const int32_t value = std::clamp(cell->Slider().GetIntValue(), 0, int32_t{CChanGainTable::kUnity});
    SetGains(static_cast<int32_t>(channel), Selection(), static_cast<uint16_t>(value));
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix) && in.Origin() == &cell->Curve()) {
    const float typed = std::clamp(cell->Curve().GetValue(), 0.0f, static_cast<float>(kMaxCurveNumber));
    SetCurves(channel, static_cast<uint16_t>(std::lround(typed)));
    return LMessage::Empty();
  }
  if (in.Is(LEditText_Unfocused)) {
    // The reload puts the set's number back in the field; the base class still gets the message
    // afterwards.
    UpdateCell(position);  // an entry never confirmed is dropped
    return CCellListPane::Handle(in);
  }
  return std::nullopt;
}

// Returns the message itself when it is not taken and an empty one when it is; Handle tests for
// exactly that.
LMessage CAttFaderList::HandleDrop(const LMessage& in) {
  const int32_t state = m_drop.Track(in);
  switch (state) {
    case kDropStateNone:
      return in;
    case kDropStateEnter: {
      LDropReader reader(m_drop.Drag());
      // A live m_dragger means the drag began here, so it is not accepted.
      if (m_dragger || (!reader.HasFlavor(GainFlavor()) && !reader.HasFlavor(SceneDragFlavor()))) return in;
      m_drop.Accept();
      m_drop.SetHighlight(CLRegion::Create(Frame()));
      return LMessage::Empty();
    }
    case kDropStateDrag:
      if (m_drop.IsAccepting()) m_drop.SetHighlight(CLRegion::Create(Frame()));
      return LMessage::Empty();
    case kDropStateDrop: {
      LDropReader reader(m_drop.Drag());
      // Gains are tried first because they are exact, while a scene has only 8-bit levels. When
      // both items are present the scene is ignored.
      if (const auto gains = reader.GetFlavorData(GainFlavor(), 0)) {
        DropGains(*gains);
      } else if (const auto scene = reader.GetFlavorData(SceneDragFlavor(), 0)) {
        DropScene(*scene);
      }
      return LMessage::Empty();
    }
    default:
      return LMessage::Empty();
  }
}

LMessage CAttFaderList::Handle(const LMessage& in) {
  if (in.Is(LHandler_Destructing) || in.Is(LPane_Destructing)) return CCellListPane::Handle(in);
  if (in.Is(CSlider_Change) || in.Is(CNumVol_Fix) || in.Is(LEditText_Unfocused)) {
    if (const std::optional<LMessage> answer = HandleCellMessage(in)) return *answer;
  }
  // Until this message clears it, m_dragger blocks both a second drag and drops onto the list.
  if (in.Is(CDragger_End) && m_dragger && in.Origin() == m_dragger.get()) {
    m_dragger.reset();
    return LMessage::Empty();
  }
  LMouseState* mouse = LMouseState::Instance();
  if (mouse && in.Origin() == mouse && in.Is(LMouse_Click)) {
    // A click outside the band falls through to the base class.
    if (!m_dragger && InSliderBand(GlobalToLocal({mouse->Location().x, mouse->Location().y}))) {
      StartDrag();
      return LMessage::Empty();
    }
  }
  const LMessage rest = HandleDrop(in);
  if (rest.IsEmpty()) return rest;
  return CCellListPane::Handle(in);
}

void CAttFaderList::Draw(LDrawContext& context) {
  // The cells come first so that the drop highlight lies over them.
  CCellListPane::Draw(context);
  m_drop.DrawHighlight(context);
}
