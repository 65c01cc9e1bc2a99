/*
 * Runs the recorder's control panel: transport buttons, fade field and timecode fields, kept in
 * step with a CRecDriver that may be absent. Button presses and transport keys both become
 * LStdCtl_Selected messages, which Handle passes to the parent instead of acting on them. Field
 * and popup changes go through HandleField straight to the driver. Saved settings travel the other
 * way: ApplyState fills the fields, then the driver is given what the fields hold. Dragging a
 * button off its place carries its operation away as a cue sheet entry.
 */
#include "sequencing/recorder_win/rec_control_frame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cuesheet/window/cue_transport_frame.h"
#include "engine/cuesheet/cue_sheet_op.h"
#include "foundation/res/str_list_res.h"
#include "foundation/runtime/mouse_state.h"
#include "platform/system/beep.h"
#include "sequencing/recorder/rec_driver.h"
#include "ui/dnd/dragger.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"

namespace {

constexpr uint32_t kFadeLabelText = 0;  // string of kRecCtlFrameName
constexpr float kTenthSecond = 0.1f;
constexpr uint32_t kTenthsPrecision = 1;
// How long a button pressed by key stays highlighted.
constexpr uint32_t kKeyPressMs = 125;

LStrListResRef OpenList(const char* name, uint32_t type) {
  LStrListResRef list;
  list.Open(name, nullptr, type);
  return list;
}

float HeldFade(double seconds) {
  // The test comes first because clamp would let a NaN through; infinities also become 0 instead
  // of the maximum.
  if (!std::isfinite(seconds)) return 0.0f;
  return static_cast<float>(std::clamp(seconds, 0.0, double{CRecCtlFrame::kMaxFadeSeconds}));
}

// A time field's text as the state stores it: no blank sign column.
std::string FieldText(CTimeEdit& field) {
  std::string text = field.GetText();
  // For a text of blanks alone the search returns npos, and the erase then leaves an empty string.
  // A minus sign is kept.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace

// One value shared by the panels of the process, from which a new panel takes its fade.
// HandleField stores a fade here when the user fixes one; SetFadeTime does not, so applying a
// saved state leaves it alone.
float& CRecCtlFrame::LastFadeTime() noexcept {
  static float fade = 0.0f;
  return fade;
}

CRecCtlFrame::CRecCtlFrame(LPane* parent, CRecDriver* driver)
    : CLayoutFrame(parent, OpenList(kRecCtlFrameName, kResTypeLayout), true),
      m_driver(driver),
      m_texts(OpenList(kRecCtlFrameName, kResTypeStrings)),
      m_record(this),
      m_play(this, this),
      m_stop(this, this),
      m_zero(this, this),
      m_label(this, this),
      m_fade(this, this, kTenthsPrecision, 0),
      m_timecode(this) {
  LImage::SetChecked(m_record_off, new LPngImage(kRecordOffPicture));
  LImage::SetChecked(m_record_on, new LPngImage(kRecordOnPicture));
  LImage::SetChecked(m_play_off, new LPngImage(kPlayOffPicture));
  LImage::SetChecked(m_play_on, new LPngImage(kPlayOnPicture));
  LImage::SetChecked(m_stop_picture, new LPngImage(kStopPicture));
  LImage::SetChecked(m_zero_picture, new LPngImage(kZeroPicture));
  m_record.SetPicture(m_record_off.Get());
  m_play.SetPicture(m_play_off.Get());
  m_stop.SetPicture(m_stop_picture.Get());
  m_zero.SetPicture(m_zero_picture.Get());
  m_label.SetFont(LFont(platform::FontKind::kSmallSystem));
  m_label.SetText(m_texts.GetString(kFadeLabelText).View());
  // The range is set before the first value, which SetFadeTime then also passes to the driver.
  m_fade.SetRange(0, kMaxFadeSeconds, kTenthSecond);
  SetFadeTime(LastFadeTime());
  // Comes after the pictures are loaded, since a driver that is already playing or recording
  // switches the lights here.
  ShowTransport();
}

CRecCtlFrame::~CRecCtlFrame() = default;

// The target is read when a drag starts, so a change made during a drag affects the next one.
void CRecCtlFrame::SetCueTarget(std::string_view type_key, std::string_view module_name, int32_t number) {
  m_cue_type = LStr(type_key);
  m_cue_module = LStr(module_name);
  m_cue_number = number;
}

// Tells the buttons apart by address. The record button has no operation here, and it gives an
// empty handle, as does a payload that PutCueSheetOp refuses; StartDrag then starts nothing.
LHandle<LScrapData> CRecCtlFrame::OperationPayload(const CStateButton& button) const {
  std::string_view operation;
  if (&button == &m_play) operation = "play";
  if (&button == &m_stop) operation = "stop";
  if (&button == &m_zero) operation = "rewind";
  if (operation.empty()) return {};
  LHandle<LScrapData> scrap(new LScrapData());
  if (!PutCueSheetOp(*scrap, m_cue_type.View(), m_cue_module.View(), m_cue_number, operation)) return {};
  return scrap;
}

void CRecCtlFrame::StartDrag(CStateButton& button) {
  // The dragger lives until its CDragger_End reaches Handle, and until then no second drag begins.
  if (m_dragger) return;
  LHandle<LScrapData> payload = OperationPayload(button);
  if (!payload) return;
  m_dragger = std::make_unique<CDragger>(this);
  m_dragger->SetPayload(std::move(payload));
  // The picture of the drag is the button, in global coordinates.
  const CLPoint origin = GlobalToLocal({0, 0});
  CLRect place = button.Frame();
  place.left -= origin.x;
  place.right -= origin.x;
  place.top -= origin.y;
  place.bottom -= origin.y;
  m_dragger->SetRegion(CLRegion::Create(place));
}

LMessage CRecCtlFrame::CDragButton::Handle(const LMessage& in) {
  if (in.Is(LMouse_Click)) {
    LMessage answer = CStateButton::Handle(in);
    // The base class handles the click first, and its highlight tells whether it took the press; a
    // click it did not take cannot lead to a drag.
    m_held = (StateBits() & kHighlighted) != 0;
    return answer;
  }
  if (in.Is(LMouse_Release)) m_held = false;
  if (in.Is(LMouse_Move) && m_held) {
    LMouseState* mouse = LMouseState::Instance();
    const LMousePoint where = mouse ? mouse->Location() : LMousePoint{};
    if (mouse && !Frame().Contains(GlobalToLocal({where.x, where.y}))) {
      // The press left the button: it ends unselected and its operation
      // is dragged from here on.
      m_held = false;
      CStateButton::Handle(LMessage(LMouse_Release, mouse, this));
      m_frame->StartDrag(*this);
      return LMessage::Empty();
    }
  }
  return CStateButton::Handle(in);
}

bool CRecCtlFrame::PressTransportKey(uint8_t character) {
  CStateButton* button = nullptr;
  switch (character) {
    case '1': button = &m_zero; break;
    case '2': button = &m_stop; break;
    case '3': button = &m_play; break;
    case '4': button = &m_record; break;
    default: return false;
  }
  // The timer clears just the button in m_pressed, so a previous one must go dark now. Pressing
  // '3' and then '1' 50 ms later darkens play at once and keeps rewind lit for its own 125 ms.
  if (m_pressed && m_pressed != button) m_pressed->SetHighlight(false);
  m_pressed = button;
  button->SetHighlight(true);
  m_press_timer.Stop();
  m_press_timer.Start(kKeyPressMs);
  // The button is named as the origin, so the key takes the same way through Handle to the parent
  // as a click.
  LMessage(LStdCtl_Selected, button, this).Send();
  return true;
}

// Without a driver the panel shows stopped and idle, and the position field is left as it is.
void CRecCtlFrame::ShowTransport() {
  const auto play = m_driver ? m_driver->PlayState() : CRecDriver::EPlay::kStopped;
  const auto record = m_driver ? m_driver->RecordState() : CRecDriver::ERecord::kIdle;
  SetRecordLight(record == CRecDriver::ERecord::kRecording);
  // The light means recording is running, while the state covers whatever is not idle; in between,
  // the button is set but its picture stays unlit.
  m_record.SetState(record != CRecDriver::ERecord::kIdle ? 1 : 0);
  SetPlayLight(play == CRecDriver::EPlay::kPlaying);
  m_play.SetState(play != CRecDriver::EPlay::kStopped ? 1 : 0);
  // A negative driver time shows as 0.
  if (m_driver) m_timecode.Position().SetTime(std::max<int64_t>(m_driver->CurrentTime(), 0), 1000);
}

void CRecCtlFrame::SetRecordLight(bool on) {
  // Called on each transport update, so the picture is replaced just when the light changes.
  if (on == m_record_light) return;
  m_record_light = on;
  m_record.SetPicture(on ? m_record_on.Get() : m_record_off.Get());
}

void CRecCtlFrame::SetPlayLight(bool on) {
  if (on == m_play_light) return;
  m_play_light = on;
  m_play.SetPicture(on ? m_play_on.Get() : m_play_off.Get());
}

void CRecCtlFrame::SetFadeTime(float seconds) {
  m_fade.SetValue(HeldFade(seconds));
  // The driver gets the value read back from the field, so the two agree even where the field has
  // adjusted it.
  if (m_driver) m_driver->SetFadeTime(m_fade.GetValue());
}

void CRecCtlFrame::ApplyLoop() {
  if (!m_driver) return;
  // The range goes before the mode, so that a loop is not switched on over the previous range. A
  // popup with no selection counts as mode 0.
  m_driver->SetLoopRange(m_timecode.LoopStart().GetTime(1000), m_timecode.LoopEnd().GetTime(1000));
  m_driver->SetLoop(static_cast<uint32_t>(std::max(m_timecode.LoopModePopup().GetSelection(), 0)));
}

// Fills the fields first and then reads them back for the driver, so it works with the times the
// panel shows. ApplyLoop must therefore come last.
void CRecCtlFrame::SetDocumentSettings(uint32_t loop_switch, int64_t loop_start_ms, int64_t loop_end_ms,
                                       int64_t offset_ms) {
  m_timecode.LoopStart().SetTime(loop_start_ms, 1000);
  m_timecode.LoopEnd().SetTime(loop_end_ms, 1000);
  m_timecode.SyncOffset().SetTime(offset_ms, 1000);
  // A switch above the last mode is held to it, so 7 selects 2.
  m_timecode.LoopModePopup().Select(static_cast<int32_t>(std::min(loop_switch, SRecState::kLastLoopMode)));
  m_timecode.UpdateVisibility();
  if (m_driver) m_driver->SetSyncOffset(m_timecode.SyncOffset().GetTime(1000));
  ApplyLoop();
}

// The location and play state are not applied here; they are left to the caller.
void CRecCtlFrame::ApplyState(const SRecState& state) {
  m_timecode.SetSyncSource(static_cast<int32_t>(std::min<uint32_t>(state.sync_source, SRecState::kLastSyncSource)));
  if (m_driver) m_driver->SetSyncSource(static_cast<uint32_t>(m_timecode.SyncSource()));
  SetDocumentSettings(state.loop_mode, RecStateTimeMs(state.loop_start), RecStateTimeMs(state.loop_end),
                      RecStateTimeMs(state.sync_offset));
  SetFadeTime(state.fade_seconds);
}

// Fills in the panel's part of the state and leaves the location and play state as they were.
// Times are stored as the fields' texts, which ApplyState turns back through RecStateTimeMs.
void CRecCtlFrame::FillState(SRecState& state) {
  state.sync_offset = FieldText(m_timecode.SyncOffset());
  state.loop_start = FieldText(m_timecode.LoopStart());
  state.loop_end = FieldText(m_timecode.LoopEnd());
  state.loop_mode = static_cast<uint16_t>(std::max(m_timecode.LoopModePopup().GetSelection(), 0));
  state.sync_source = static_cast<uint16_t>(std::max(m_timecode.SyncSource(), 0));
  state.fade_seconds = m_fade.GetValue();
}

// Returns true when the message is used up; false lets Handle pass it on to the layout frame.
bool CRecCtlFrame::HandleField(const LMessage& in) {
  auto* origin = dynamic_cast<LPane*>(in.Origin());
  // A typed entry ("LNumEdit_Enter") is left to the field, which takes it
  // within its range and then reports it fixed.
  if (in.Is(CNumVol_Fix)) {
    if (origin == &m_fade) {
      // Remembered even without a driver, which the other fields need.
      LastFadeTime() = m_fade.GetValue();
      if (m_driver) m_driver->SetFadeTime(m_fade.GetValue());
      return true;
    }
    if (!m_driver) return false;
    if (origin == &m_timecode.Position()) {
      m_driver->Locate(m_timecode.Position().GetTime(1000));
      return true;
    }
    if (origin == &m_timecode.SyncOffset()) {
      m_driver->SetSyncOffset(m_timecode.SyncOffset().GetTime(1000));
      return true;
    }
    if (origin == &m_timecode.LoopStart() || origin == &m_timecode.LoopEnd()) {
      const int64_t start_ms = m_timecode.LoopStart().GetTime(1000);
      const int64_t end_ms = m_timecode.LoopEnd().GetTime(1000);
      // A start of 8000 and an end of 5000 become 5000 and 8000; equal times stay. The fields are
      // corrected before ApplyLoop, which reads the range from them.
      if (end_ms < start_ms) {
        // A loop that ends before it starts: the two times change places,
        // where the user sees it, and the alert sound says so.
        platform::Beep();
        m_timecode.LoopStart().SetTime(end_ms, 1000);
        m_timecode.LoopEnd().SetTime(start_ms, 1000);
      }
      ApplyLoop();
      return true;
    }
    return false;
  }
  if (in.Is(LPopupList_Changed) && m_driver) {
    if (origin == &m_timecode.SyncPopup()) {
      // The fields shown depend on the sync source, so they are updated along with the driver.
      m_timecode.UpdateVisibility();
      m_driver->SetSyncSource(static_cast<uint32_t>(std::max(m_timecode.SyncSource(), 0)));
      return true;
    }
    if (origin == &m_timecode.LoopModePopup()) {
      ApplyLoop();
      return true;
    }
  }
  return false;
}

LMessage CRecCtlFrame::Handle(const LMessage& in) {
  // The first test also keeps a message without an origin from matching an empty m_dragger.
  if (m_dragger && in.Origin() == m_dragger.get()) {
    if (in.Is(CDragger_Drag)) return LMessage::Retarget(in, in.Origin());  // the dragger runs the drag
    if (in.Is(CDragger_End)) {
      m_dragger.reset();
      return {};
    }
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_press_timer) {
    if (m_pressed) m_pressed->SetHighlight(false);
    // Forgetting the button lets the next key start afresh.
    m_pressed = nullptr;
    return {};
  }
  // The parent carries out the transport command; the panel shows its result when ShowTransport
  // next reads the driver.
  if (in.Is(LStdCtl_Selected)) return LMessage::Retarget(in, Parent());
  if (HandleField(in)) return LMessage::Empty();
  return CLayoutFrame::Handle(in);
}
