/*
 * Switches a driver's blackout on and off by button, by hot key or through a watchdog that notices
 * when timecode stops, and edits the levels, mode and pattern the driver works with. Button, key,
 * timers and timecode all become events for RunEvent, which takes the next state and its actions
 * from the table in Transition. Timecode arrives on the source's thread and reaches RunEvent
 * through a posted note that Handle receives. The controls hold the settings: reading keys or
 * chunks fills them first, and AfterRead then passes them to the driver, the hot key and the
 * visible fields. The driver and the timecode source may both be null.
 */
#include "levels/blackout/blackout_win.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "console/scenelist/scene_list.h"
#include "console/scenes/scene_set.h"
#include "console/window/dmx_line_state.h"
#include "engine/modules/module_mgr.h"
#include "engine/timecode/sync_source.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/hot_keys.h"
#include "foundation/text/numbers.h"
#include "ui/dnd/drop.h"
#include "ui/draw/bitmap.h"
#include "ui/draw/color_swatch.h"
#include "ui/draw/font.h"
#include "ui/layout/layout_script.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr char kCmdCapture[] = "CBkoCmd_CapIn";

// These names are stored in saved keys, so a changed name loses the value saved under the old one.
// The family group and the single windows share them, except mode, fade and pattern, which belong
// to a window alone.
constexpr std::string_view kKeyCategory = "keycat";
constexpr std::string_view kKeyNumber = "keynum";
constexpr std::string_view kKeyTcLost = "tclost";
constexpr std::string_view kKeyLostTime = "tclosttm";
constexpr std::string_view kKeyRecvTime = "tcrecvtm";
constexpr std::string_view kKeyMode = "outmode";
constexpr std::string_view kKeyFade = "fadetime";
constexpr std::string_view kKeyMin = "minlev";
constexpr std::string_view kKeyMax = "maxlev";
constexpr std::string_view kKeyPattern = "fpat";

constexpr uint32_t kFunctionKeys = 12;
constexpr float kMinWatchSeconds = 0.1f;
constexpr float kMaxWatchSeconds = 9.9f;
constexpr float kMaxFadeSeconds = 9.9f;
constexpr float kTenthSecond = 0.1f;
constexpr uint32_t kTenthsPrecision = 1;
constexpr LRGB kWarningColor{255, 128, 128};
constexpr int32_t kPatternWidth = 512;
constexpr int32_t kPatternMinHeight = 16;
constexpr uint32_t kPatternBar = 0xff00ff00u;        // green, 0xffRRGGBB
constexpr uint32_t kPatternBackground = 0xff000000u;  // black

// The name selects a resource only together with its type: kTextsName is opened here as a layout
// and in the constructor as a string list.
LStrListResRef OpenLayout(const char* name) {
  LStrListResRef layout;
  layout.Open(LResKey(name), nullptr, kResTypeLayout);
  return layout;
}

uint32_t LevelOf(CNumVol& field) {
  // The test comes before the cast, so a negative value or NaN gives 0 and never reaches the
  // conversion to unsigned. Fractions are cut off: 127.9 gives 127.
  const float value = field.GetValue();
  return value > 0 ? static_cast<uint32_t>(std::min(value, 255.0f)) : 0;
}

// A stored time in seconds, held to the field's range; NaN keeps `current`.
float WatchSeconds(double stored, float current) {
  // Infinity keeps the current value as well. The test has to come first, because std::clamp would
  // hand a NaN through. Finite values are clamped, so 0 becomes 0.1 and 12 becomes 9.9.
  if (!std::isfinite(stored)) return current;
  return static_cast<float>(std::clamp(stored, double{kMinWatchSeconds}, double{kMaxWatchSeconds}));
}

float FadeSeconds(double stored, float current) {
  // Works as WatchSeconds does, but 0 is a legal fade time and stays 0.
  if (!std::isfinite(stored)) return current;
  return static_cast<float>(std::clamp(stored, 0.0, double{kMaxFadeSeconds}));
}

}  // namespace

// ---- The watchdog's table ------------------------------------------------------------

CBlackoutWin::STransition CBlackoutWin::Transition(uint32_t state, uint32_t event) noexcept {
  // A pure table without side effects: it names the next state and the actions, and RunEvent
  // carries them out. Pairs that are not listed fall through to the last return, which keeps the
  // state and does nothing.
  switch (state) {
    case kNormal:
      // Each timecode note starts the lost-timecode watch again, so the watch can only expire
      // after a full period without timecode.
      if (event == kEventTimecode) return {kNormal, kActWatchLost};
      if (event == kEventWatch) return {kTimecodeLost, kActBlackout | kActBlink};
      if (event == kEventButton) return {kManual, kActBlackout};
      break;
    case kTimecodeLost:
      // The first timecode after a loss does not release the output; it only starts the recovery
      // watch. Further notes in kTimecodeBack are not listed, so they do not restart that watch.
      if (event == kEventTimecode) return {kTimecodeBack, kActWatchRecovery};
      if (event == kEventButton) return {kNormal, kActRelease};
      if (event == kEventBlink) return {kTimecodeLost, kActBlink};
      break;
    case kTimecodeBack:
      // Recovery is complete: the output is released and the lost-timecode watch starts at once,
      // so timecode that stops again right away is still noticed.
      if (event == kEventWatch) return {kNormal, kActRelease | kActWatchLost};
      if (event == kEventButton) return {kNormal, kActRelease};
      if (event == kEventBlink) return {kTimecodeBack, kActBlink};
      break;
    // A blackout made by hand ignores timecode and timers; only the button or the hot key ends it.
    case kManual:
      if (event == kEventButton) return {kNormal, kActRelease};
      break;
    default:
      break;
  }
  return {state, 0};
}

// Fixed-point form of level * 100 / 255, rounded: 25700 / 65536 is about 100 / 255, and 32768 adds
// the half. Level 255 gives 6586268 >> 16 = 100, and level 128 gives 3322368 >> 16 = 50.
uint32_t CBlackoutWin::LevelPercent(uint32_t level) noexcept { return (level * 25700u + 32768u) >> 16; }

// ---- Construction ---------------------------------------------------------------------

CBlackoutWin::CBlackoutWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CBkoDriver* driver,
                           CSyncSource* timecode)
    : CModuleWin(manager, window_parent,
                 ModuleWindowSpec(manager, LResKey(CBlackoutWin::kTextsName), CModuleWinSizing::kFixed),
                 &SavedPlace()),
      m_driver(driver),
      m_timecode(timecode),
      m_watch(this),
      m_blink(this),
      m_timecode_event(this, host),
      m_button(this, this),
      m_events(this, OpenLayout(kEventsName), true),
      m_key_caption(&m_events, &m_events),
      m_key_popup(&m_events),
      m_tc_lost(&m_events),
      m_lost_caption(&m_events, &m_events),
      m_lost_time(&m_events, &m_events, kTenthsPrecision, 0),
      m_recv_caption(&m_events, &m_events),
      m_recv_time(&m_events, &m_events, kTenthsPrecision, 0),
      m_separator(&m_events),
      m_key_note(&m_events, &m_events),
      m_output(this, OpenLayout(kOutputName), true),
      m_mode_clamp(&m_output),
      m_mode_held(&m_output),
      m_mode_limit(&m_output),
      m_fade_caption(&m_output, &m_output),
      m_fade(&m_output, &m_output, kTenthsPrecision, 0),
      m_min_level(&m_output, &m_output, 0, 0),
      m_min_text(&m_output, &m_output),
      m_max_level(&m_output, &m_output, 0, 0),
      m_max_text(&m_output, &m_output),
      m_border(&m_output, &m_output),
      m_image(&m_output, &m_output),
      m_drop(&m_output, &m_output, 1) {
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  SetTitle(Text(kTextTitle).View());
  // The pattern keeps its full length, start code included, because WriteKeys and WriteChunk take
  // kMaxSlots bytes from behind the start code.
  m_pattern.SetLength(CDmxFrame::kMaxLength);
  MakeColorSwatch(m_warning, 8, 8, kWarningColor);
  m_button.SetTitle(Text(kTextButton).View());
  const LFont caption_font(platform::FontKind::kSmallSystem);
  const LFont percent_font(platform::FontKind::kUserFixedPitch);
  for (auto& [pane, text] : {std::pair{&m_key_caption, kTextKey}, std::pair{&m_lost_caption, kTextLostTime},
                             std::pair{&m_recv_caption, kTextRecvTime}, std::pair{&m_fade_caption, kTextFade}}) {
    pane->SetFont(caption_font);
    pane->SetText(Text(text).View());
  }
  m_key_note.SetFont(caption_font);
  m_key_note.SetText(Text(kTextKeyInFront).View());
  m_key_note.ChangeState(LPaneState::kHide);
  // The item's index is the key number: "no key" is item 0 and F1 to F12 are items 1 to 12.
  // SetHotKey and Handle pass the index on without converting it, so the order must stay.
  m_key_popup.AddItem(Text(kTextNoKey).View());
  for (uint32_t key = 1; key <= kFunctionKeys; ++key) m_key_popup.AddItem("F" + std::to_string(key));
  m_tc_lost.SetTitle(Text(kTextTcLost).View());
  for (CNumVol* field : {&m_lost_time, &m_recv_time}) field->SetRange(kMinWatchSeconds, kMaxWatchSeconds, kTenthSecond);
  m_fade.SetRange(0, kMaxFadeSeconds, kTenthSecond);
  m_fade.SetValue(0);
  for (CNumVol* field : {&m_min_level, &m_max_level}) field->SetRange(0, 255, 1);
  for (LTextPane* text : {&m_min_text, &m_max_text}) {
    text->SetFont(percent_font);
    text->SetAlignment(platform::TextAlign::kRight);
  }
  // The radios are linked into a ring, the last one back to the first. The code then reads and
  // sets the whole group through m_mode_clamp, with indexes that are also the mode numbers.
  for (uint32_t mode = 0; mode < m_modes.size(); ++mode) {
    m_modes[mode]->SetTitle(Text(kTextFirstMode + mode).View());
    m_modes[mode]->LinkNext(m_modes[(mode + 1) % m_modes.size()]);
  }
  m_mode_clamp.SelectIndex(0);

  // A new window starts from the family's values.
  const SBlackoutLastSettings& last = LastSettings();
  // The family's values are copied into the controls before ApplyLevels and SetHotKey run, since
  // both write back to the same settings.
  m_key_category = last.key_category;
  m_key_number = last.key_number;
  m_tc_lost.SetChecked(last.tc_lost);
  m_lost_time.SetValue(WatchSeconds(last.tc_lost_time, 1.0f));
  m_recv_time.SetValue(WatchSeconds(last.tc_recv_time, 1.0f));
  m_min_level.SetValue(static_cast<float>(std::min<uint32_t>(last.min_level, 255)));
  m_max_level.SetValue(static_cast<float>(std::min<uint32_t>(last.max_level, 255)));
  // Mode and fade time are not among the family's values, so a new window starts with clamping and
  // no fade, and the driver is told the same.
  if (m_driver) {
    m_driver->SetMode(CBkoDriver::Mode::kClamp);
    m_driver->SetFadeTime(0);
  }
  ApplyLevels(false);
  SetHotKey(HotKey());
  ShowFields();

  SetLayout(OpenLayout(kTextsName), LLayoutMode::kLive);
  PlaceWindow(kDefaultPlace);
  Relayout();
  DrawPattern();
  // Listening starts last, because the source calls OnTimecode on its own thread and may do so as
  // soon as the listener is added.
  if (m_timecode) m_timecode->AddListener(this, &OnTimecode);
}

CBlackoutWin::~CBlackoutWin() {
  // The hot key table is global and holds a plain pointer to this window, so the entry has to go
  // before the window does.
  LHotKeys::Global().Unregister(0, 0, &OnHotKey, this, true);
  if (m_timecode) m_timecode->RemoveListener(this, &OnTimecode);
  // The note is cancelled after the listener is removed. In the other order, a callback in between
  // could post a new note to a window that is being destroyed.
  m_timecode_event.Cancel();
}

bool CBlackoutWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The driver is made first because the window keeps a plain pointer to it. Moving the unique_ptr
  // into parts afterwards leaves the object where it is, so that pointer stays valid.
  auto driver = std::make_unique<CBkoDriver>(&args.manager, args.host);
  CSyncSource* timecode = args.manager.SyncSources().Get(CSyncSourceSet::kAudioTimecode);
  parts.window = std::make_unique<CBlackoutWin>(&args.manager, args.window_parent, args.host, driver.get(), timecode);
  parts.driver = std::move(driver);
  return true;
}

SBlackoutLastSettings& CBlackoutWin::LastSettings() noexcept {
  // One object for all Blackout windows, made on the first call. Edits in a window write to it,
  // and the next new window starts from it.
  static SBlackoutLastSettings settings;
  return settings;
}

void CBlackoutWin::SaveLastSettings(LPrefNode& group) {
  CModulePlace<CBlackoutWin>::SaveLastSettings(group);
  const SBlackoutLastSettings& last = LastSettings();
  group.PutInt(kKeyCategory, last.key_category);
  group.PutInt(kKeyNumber, last.key_number);
  group.PutInt(kKeyMax, last.max_level);
  group.PutInt(kKeyMin, last.min_level);
  group.PutInt(kKeyTcLost, last.tc_lost ? 1 : 0);
  group.PutNum(kKeyLostTime, last.tc_lost_time);
  group.PutNum(kKeyRecvTime, last.tc_recv_time);
}

void CBlackoutWin::LoadLastSettings(LPrefNode& group) {
  CModulePlace<CBlackoutWin>::LoadLastSettings(group);
  SBlackoutLastSettings& last = LastSettings();
  // The current value serves as the default, so a missing key changes nothing. Any category other
  // than 1 counts as no key.
  last.key_category = group.GetInt(kKeyCategory, last.key_category) == 1 ? 1 : 0;
  // The clamp works on the signed value before the cast: a stored -3 becomes 0 instead of a huge
  // unsigned number.
  last.key_number = static_cast<uint32_t>(std::clamp<long>(group.GetInt(kKeyNumber, last.key_number), 0, kFunctionKeys));
  last.max_level = static_cast<uint32_t>(std::clamp<long>(group.GetInt(kKeyMax, last.max_level), 0, 255));
  last.min_level = static_cast<uint32_t>(std::clamp<long>(group.GetInt(kKeyMin, last.min_level), 0, 255));
  last.tc_lost = group.GetInt(kKeyTcLost, last.tc_lost ? 1 : 0) != 0;
  last.tc_lost_time = WatchSeconds(group.GetNum(kKeyLostTime, last.tc_lost_time), last.tc_lost_time);
  last.tc_recv_time = WatchSeconds(group.GetNum(kKeyRecvTime, last.tc_recv_time), last.tc_recv_time);
}

void RegisterBlackout() {
  RegisterModuleKind(CBlackoutWin::kKind, &CBlackoutWin::Make);
  RegisterModuleGroup("blackout", &CBlackoutWin::SaveLastSettings, &CBlackoutWin::LoadLastSettings);
}

// ---- The watchdog ---------------------------------------------------------------------

void CBlackoutWin::OnTimecode(void* context, CSyncSource* /*source*/) {
  // The source's thread: only the note to the main thread.
  static_cast<CBlackoutWin*>(context)->m_timecode_event.Post();
}

void CBlackoutWin::OnHotKey(void* context, uint32_t /*key_code*/, uint32_t /*modifiers*/) {
  static_cast<CBlackoutWin*>(context)->RunEvent(kEventButton);
}

void CBlackoutWin::RunEvent(uint32_t event) {
  const STransition next = Transition(m_state, event);
  m_state = next.state;
  // The order of the actions matters. Release and BlackOut stop both timers, so they must run
  // before StartWatch and Blink start them. With Blink ahead of BlackOut the warning would stop
  // blinking at once.
  if (next.actions & kActRelease) Release();
  if (next.actions & kActBlackout) BlackOut();
  if (next.actions & kActWatchLost) StartWatch(m_lost_time.GetValue());
  if (next.actions & kActWatchRecovery) StartWatch(m_recv_time.GetValue());
  if (next.actions & kActBlink) Blink();
}

void CBlackoutWin::Release() {
  // Both timers stop here, so neither a pending watch nor a pending blink can act on the released
  // state.
  m_watch.Stop();
  m_blink.Stop();
  ShowWarning(false);
  m_blacked_out = false;
  if (m_driver) m_driver->SetActive(false);
}

void CBlackoutWin::BlackOut() {
  m_watch.Stop();
  m_blink.Stop();
  ShowWarning(true);
  m_blacked_out = true;
  if (m_driver) m_driver->SetActive(true);
}

void CBlackoutWin::StartWatch(float seconds) {
  // With the check off, a timecode note stops the watch instead of starting it, so the watchdog
  // does not black out once such a note has been handled.
  if (!m_tc_lost.IsChecked()) {
    m_watch.Stop();
    return;
  }
  // Rounded rather than cut off, since a time such as 0.1f has no exact binary form: 0.1 s gives
  // 100 ms and 1.5 s gives 1500 ms. The lower bound of 0 keeps a negative time out of the unsigned
  // cast.
  m_watch.Start(static_cast<uint32_t>(std::lround(std::max(seconds, 0.0f) * 1000.0f)));
}

void CBlackoutWin::Blink() {
  // Each blink event starts the timer for the next one. The table lists kEventBlink only for the
  // two timecode states, so a blackout made by hand shows a steady warning.
  m_blink.Start(kBlinkMs);
  ShowWarning(!m_blink_phase);
  m_blink_phase = !m_blink_phase;
}

void CBlackoutWin::ShowWarning(bool shown) {
  m_warning_shown = shown;
  m_button.SetImage(shown ? m_warning : LHandle<LImage>());
}

// ---- The key ------------------------------------------------------------------------

bool CBlackoutWin::SetHotKey(uint32_t number) {
  LHotKeys& hot_keys = LHotKeys::Global();
  // The old registration is dropped before anything else, so choosing another key, or none, never
  // leaves the previous one firing this window's button.
  hot_keys.Unregister(0, 0, &OnHotKey, this, true);
  const bool wanted = number >= 1 && number <= kFunctionKeys;
  m_key_category = wanted ? 1 : 0;
  m_key_number = wanted ? number : 0;
  // The choice is stored for new windows even if the registration below fails. This also happens
  // when a saved window is read, since AfterRead calls this method.
  LastSettings().key_category = m_key_category;
  LastSettings().key_number = m_key_number;
  bool registered = false;
  if (wanted) {
    // Key numbers start at 1 while the platform call counts from 0, so F5 is passed as 4.
    const int code = platform::FKeyToVirtualKey(static_cast<int>(number) - 1);
    registered = hot_keys.Register(static_cast<uint32_t>(code), kHotKeyModifiers, &OnHotKey, this);
  }
  // A key that acts only while Quorvane is in front still fires the button
  // then: the popup keeps it, and the note says so.
  m_key_popup.Select(static_cast<int32_t>(m_key_number));
  m_key_note.ChangeState(wanted && !registered ? LPaneState::kShow : LPaneState::kHide);
  // Choosing no key counts as success; false means that a wanted key could not be registered.
  return !wanted || registered;
}

// ---- Output -------------------------------------------------------------------------

void CBlackoutWin::ApplyLevels(bool minimum_edited) {
  uint32_t minimum = LevelOf(m_min_level);
  uint32_t maximum = LevelOf(m_max_level);
  // Keeps minimum <= maximum for the driver. With 200 as minimum and 100 as maximum, an edited
  // minimum raises the maximum to 200; otherwise the minimum drops to 100. Callers that set both
  // fields at once pass false, so there the maximum wins.
  if (minimum > maximum) {
    // The value just edited wins; the other field follows it.
    if (minimum_edited) {
      maximum = minimum;
      m_max_level.SetValue(static_cast<float>(maximum));
    } else {
      minimum = maximum;
      m_min_level.SetValue(static_cast<float>(minimum));
    }
  }
  m_min_text.SetText(std::to_string(LevelPercent(minimum)) + "% -");
  m_max_text.SetText(std::to_string(LevelPercent(maximum)) + "%");
  LastSettings().min_level = minimum;
  LastSettings().max_level = maximum;
  if (m_driver) m_driver->SetLevels(static_cast<uint8_t>(minimum), static_cast<uint8_t>(maximum));
}

uint32_t CBlackoutWin::OutputMode() const {
  const uint32_t mode = m_mode_clamp.SelectedIndex();
  // An index outside the modes falls back to mode 0, so callers can cast the result to the
  // driver's mode.
  return mode < m_modes.size() ? mode : 0;
}

void CBlackoutWin::SetOutputMode(uint32_t mode) {
  if (mode >= m_modes.size()) mode = 0;
  m_mode_clamp.SelectIndex(mode);
  // The cast relies on the radios standing in the same order as the values of CBkoDriver::Mode.
  if (m_driver) m_driver->SetMode(static_cast<CBkoDriver::Mode>(mode));
  ShowFields();
}

void CBlackoutWin::ShowFields() {
  const auto show = [](LPane& pane, bool shown) { pane.ChangeState(shown ? LPaneState::kShow : LPaneState::kHide); };
  const bool watchdog = m_tc_lost.IsChecked();
  for (LPane* pane : {static_cast<LPane*>(&m_lost_caption), static_cast<LPane*>(&m_lost_time),
                      static_cast<LPane*>(&m_recv_caption), static_cast<LPane*>(&m_recv_time)}) {
    show(*pane, watchdog);
  }
  // Mode 0 works with the minimum and maximum levels; the other modes work with the pattern, so
  // its picture and drop area take their place.
  const bool levels = OutputMode() == 0;
  for (LPane* pane : {static_cast<LPane*>(&m_min_level), static_cast<LPane*>(&m_min_text),
                      static_cast<LPane*>(&m_max_level), static_cast<LPane*>(&m_max_text)}) {
    show(*pane, levels);
  }
  for (LPane* pane : {static_cast<LPane*>(&m_border), static_cast<LPane*>(&m_image), static_cast<LPane*>(&m_drop)}) {
    show(*pane, !levels);
  }
  // Panes shown now were left unplaced while hidden; the frames measure again.
  m_events.Relayout();
  m_output.Relayout();
  Relayout();
  // Drawn after the layout has run, because the bitmap takes its height from the image pane's
  // frame.
  DrawPattern();
}

void CBlackoutWin::SetPattern(const CDmxFrame& frame) {
  m_pattern.Assign(frame);
  // The assigned frame may be shorter, so the full length is restored. Start code 0 is the DMX512
  // code for plain levels, whatever the source frame carried.
  m_pattern.SetLength(CDmxFrame::kMaxLength);
  m_pattern.SetStartCode(0);
  if (m_driver) m_driver->SetHeldFrame(m_pattern);
  DrawPattern();
}

void CBlackoutWin::CaptureInput() {
  if (!m_driver) return;
  m_driver->CaptureInput();
  // The pattern is copied back from the driver after the capture, so the picture and the saved
  // state show what the driver now holds.
  m_driver->CopyHeldFrame(m_pattern);
  DrawPattern();
}

bool CBlackoutWin::TakeSceneItem(std::span<const uint8_t> bytes) {
  LRecPtr record = ReadSceneItem(bytes);
  // Both refusals come before SetPattern, so data that is no scene leaves the pattern and the
  // driver as they were. Handle turns the result into the drop effect.
  if (!record) return false;
  CSceneHandle scene;
  if (!scene.AssignRecord(std::move(record))) return false;
  CDmxFrame frame;
  frame.SetLength(CDmxFrame::kMaxLength);
  // The scene's levels begin with the start code's place, as a frame's do.
  uint8_t* const levels = frame.Data().data();
  const uint32_t read = scene.GetLevels(levels, CDmxFrame::kMaxLength);
  // A scene may deliver fewer levels than a full frame; the slots after the last one read are set
  // to 0.
  for (uint32_t slot = read; slot < CDmxFrame::kMaxLength; ++slot) levels[slot] = 0;
  SetPattern(frame);
  return true;
}

void CBlackoutWin::DrawPattern() {
  // The pane may have no useful height while it is hidden, so the bitmap gets at least 16 rows.
  const auto height = static_cast<int32_t>(std::max<int64_t>(m_image.Frame().Height(), kPatternMinHeight));
  LHandle<LBitmap> bitmap;
  LBitmap::CreateOpaque(bitmap, kPatternWidth, height);
  if (!LBitmap::IsValid(bitmap)) return;
  uint8_t* const pixels = bitmap->MutablePixels();
  const auto put = [&](int32_t x, int32_t y, uint32_t pixel) {
    // Rows are addressed through BytesPerRow, since a bitmap row may be longer than its pixels.
    // memcpy writes the four bytes without asking for an aligned uint32_t.
    std::memcpy(pixels + static_cast<size_t>(y) * bitmap->BytesPerRow() + 4 * static_cast<size_t>(x), &pixel,
                sizeof pixel);
  };
  for (int32_t x = 0; x < kPatternWidth; ++x) {
    // Column 0 shows slot 1, because index 0 of the frame is the start code. At height 16, level
    // 128 gives (2048 + 127) / 255 = 8, so top is 7 and rows 7 to 15 are green. Level 255 gives
    // top -1, and the whole column is green.
    const int32_t level = m_pattern.LevelAt(static_cast<uint32_t>(x) + 1);
    // Level 0 still colours the bottom row.
    const int32_t top = height - 1 - (level * height + 127) / 255;
    for (int32_t y = 0; y < height; ++y) put(x, y, y >= top ? kPatternBar : kPatternBackground);
  }
  LHandle<LImage> image;
  image = bitmap;
  m_image.SetImage(image);
}

// ---- Keys and chunks ----------------------------------------------------------------

void CBlackoutWin::WriteKeys(LPrefNode& node) {
  node.PutInt(kKeyCategory, m_key_category);
  node.PutInt(kKeyNumber, m_key_number);
  node.PutInt(kKeyTcLost, m_tc_lost.IsChecked() ? 1 : 0);
  node.PutNum(kKeyLostTime, m_lost_time.GetValue());
  node.PutNum(kKeyRecvTime, m_recv_time.GetValue());
  node.PutInt(kKeyMode, OutputMode());
  node.PutNum(kKeyFade, m_fade.GetValue());
  node.PutInt(kKeyMin, LevelOf(m_min_level));
  node.PutInt(kKeyMax, LevelOf(m_max_level));
  // The start code is left out: the stored bytes begin with slot 1, and ReadKeys puts them back
  // one place further on.
  node.PutBlob(kKeyPattern, std::span<const uint8_t>(m_pattern.Data()).subspan(1, CDmxFrame::kMaxSlots));
  CModuleWin::WriteKeys(node);
}

void CBlackoutWin::ReadKeys(LPrefNode& node) {
  // Each read falls back to the control's present value, so missing keys leave the window as it
  // is. Only controls and members change here; the driver hears of it in AfterRead.
  m_key_category = node.GetInt(kKeyCategory, m_key_category) == 1 ? 1 : 0;
  m_key_number = static_cast<uint32_t>(std::clamp<long>(node.GetInt(kKeyNumber, m_key_number), 0, kFunctionKeys));
  m_tc_lost.SetChecked(node.GetInt(kKeyTcLost, m_tc_lost.IsChecked() ? 1 : 0) != 0);
  m_lost_time.SetValue(WatchSeconds(node.GetNum(kKeyLostTime, m_lost_time.GetValue()), m_lost_time.GetValue()));
  m_recv_time.SetValue(WatchSeconds(node.GetNum(kKeyRecvTime, m_recv_time.GetValue()), m_recv_time.GetValue()));
  m_mode_clamp.SelectIndex(static_cast<uint32_t>(std::clamp<long>(node.GetInt(kKeyMode, OutputMode()), 0, 2)));
  m_fade.SetValue(FadeSeconds(node.GetNum(kKeyFade, m_fade.GetValue()), m_fade.GetValue()));
  m_min_level.SetValue(static_cast<float>(std::clamp<long>(node.GetInt(kKeyMin, LevelOf(m_min_level)), 0, 255)));
  m_max_level.SetValue(static_cast<float>(std::clamp<long>(node.GetInt(kKeyMax, LevelOf(m_max_level)), 0, 255)));
  std::array<uint8_t, CDmxFrame::kMaxSlots> stored{};
  uint32_t length = static_cast<uint32_t>(stored.size());
  // Without a stored pattern the present one stays. A shorter one fills the first slots and clears
  // the rest: 100 bytes set slots 1 to 100 and put all later ones to 0.
  if (node.GetBlob(kKeyPattern, stored.data(), length)) {
    m_pattern.SetLength(CDmxFrame::kMaxLength);
    m_pattern.SetStartCode(0);
    for (uint32_t slot = 0; slot < CDmxFrame::kMaxSlots; ++slot) m_pattern[slot + 1] = slot < length ? stored[slot] : 0;
  }
  CModuleWin::ReadKeys(node);
  AfterRead();
}

void CBlackoutWin::WriteChunk(LChunkWriter& parent) {
  {
    // The braces end this chunk's writer before the pattern's writer opens on the same parent. The
    // fields carry no names, so their order and widths must match ReadChunk exactly; note that the
    // maximum comes before the minimum.
    LChunkWriter chunk(parent, kTagState);
    chunk.PutU16(static_cast<uint16_t>(m_key_category));
    chunk.PutU16(static_cast<uint16_t>(m_key_number));
    chunk.PutU16(static_cast<uint16_t>(LevelOf(m_max_level)));
    chunk.PutU16(static_cast<uint16_t>(LevelOf(m_min_level)));
    chunk.PutU16(m_tc_lost.IsChecked() ? 1 : 0);
    chunk.PutF32(m_lost_time.GetValue());
    chunk.PutF32(m_recv_time.GetValue());
    chunk.PutU16(static_cast<uint16_t>(OutputMode()));
    chunk.PutF32(m_fade.GetValue());
  }
  {
    LChunkWriter chunk(parent, kTagPattern);
    chunk.PutBytes(std::span<const uint8_t>(m_pattern.Data()).subspan(1, CDmxFrame::kMaxSlots));
  }
  CModuleWin::WriteChunk(parent);
}

void CBlackoutWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 marks the end of the chunks in the parent.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() == kTagState) {
      // The first missing field ends the reading; later ones keep their values.
      uint32_t value = 0;
      float seconds = 0;
      // Each continue here leaves the state chunk for the next chunk, not for the next field.
      if (!chunk.GetU16(value)) continue;
      m_key_category = value == 1 ? 1 : 0;
      if (!chunk.GetU16(value)) continue;
      m_key_number = std::min<uint32_t>(value, kFunctionKeys);
      if (!chunk.GetU16(value)) continue;
      m_max_level.SetValue(static_cast<float>(std::min<uint32_t>(value, 255)));
      if (!chunk.GetU16(value)) continue;
      m_min_level.SetValue(static_cast<float>(std::min<uint32_t>(value, 255)));
      if (!chunk.GetU16(value)) continue;
      m_tc_lost.SetChecked(value != 0);
      if (!chunk.GetF32(seconds)) continue;
      m_lost_time.SetValue(WatchSeconds(seconds, m_lost_time.GetValue()));
      if (!chunk.GetF32(seconds)) continue;
      m_recv_time.SetValue(WatchSeconds(seconds, m_recv_time.GetValue()));
      if (!chunk.GetU16(value)) continue;
      m_mode_clamp.SelectIndex(std::min<uint32_t>(value, 2));
      if (!chunk.GetF32(seconds)) continue;
      m_fade.SetValue(FadeSeconds(seconds, m_fade.GetValue()));
      continue;
    }
    if (chunk.Tag() == kTagPattern) {
      std::array<uint8_t, CDmxFrame::kMaxSlots> stored{};
      uint64_t count = 0;
      chunk.GetBytes(stored, &count);
      m_pattern.SetLength(CDmxFrame::kMaxLength);
      m_pattern.SetStartCode(0);
      for (uint32_t slot = 0; slot < CDmxFrame::kMaxSlots; ++slot) m_pattern[slot + 1] = slot < count ? stored[slot] : 0;
      continue;
    }
    // Tags that are not this window's own go to the base class, which wrote its part after them.
    ReadBaseChunk(chunk);
  }
  AfterRead();
}

void CBlackoutWin::AfterRead() {
  if (m_driver) {
    m_driver->SetMode(static_cast<CBkoDriver::Mode>(OutputMode()));
    m_driver->SetFadeTime(m_fade.GetValue());
    m_driver->SetHeldFrame(m_pattern);
  }
  // Levels are applied only now, when both fields have been read. Applied after each field, a new
  // maximum could push the old minimum down before its own new value arrived.
  ApplyLevels(false);
  SetHotKey(HotKey());
  ShowFields();
  DrawPattern();
}

// ---- Messages -----------------------------------------------------------------------

LMessage CBlackoutWin::Handle(const LMessage& in) {
  LHandler* const origin = in.Origin();
  if (in.Is(CPushBtn_Selected) && origin == &m_button) return RunEvent(kEventButton), LMessage::Empty();
  // Both timers send the same message, so only the origin tells the watch from the blink.
  if (in.Is(LTimer_Expire) && origin == &m_watch) return RunEvent(kEventWatch), LMessage::Empty();
  if (in.Is(LTimer_Expire) && origin == &m_blink) return RunEvent(kEventBlink), LMessage::Empty();
  if (in.Is(LAsyncEvent_Note) && origin == &m_timecode_event) return RunEvent(kEventTimecode), LMessage::Empty();
  if (in.Is(LStdCheck_Change)) {
    if (origin == &m_tc_lost) {
      LastSettings().tc_lost = m_tc_lost.IsChecked();
      ShowFields();
      return LMessage::Empty();
    }
    for (LStdRadio* radio : m_modes) {
      if (origin != radio) continue;
      // The radios have already changed when this arrives. The new mode is read from the group and
      // passed through SetOutputMode, which informs the driver and swaps the visible fields.
      SetOutputMode(OutputMode());
      return LMessage::Empty();
    }
  }
  if (in.Is(LPopupList_Changed) && origin == &m_key_popup) {
    // A popup without a selection may report a negative index; it is treated as item 0, no key.
    SetHotKey(static_cast<uint32_t>(std::max(m_key_popup.GetSelection(), 0)));
    return LMessage::Empty();
  }
  if (in.Is(CNumVol_Fix)) {
    // The origin tells ApplyLevels which field was edited, and so which one wins if the two cross.
    if (origin == &m_min_level || origin == &m_max_level) return ApplyLevels(origin == &m_min_level), LMessage::Empty();
    if (origin == &m_lost_time) return LastSettings().tc_lost_time = m_lost_time.GetValue(), LMessage::Empty();
    if (origin == &m_recv_time) return LastSettings().tc_recv_time = m_recv_time.GetValue(), LMessage::Empty();
    if (origin == &m_fade) {
      if (m_driver) m_driver->SetFadeTime(m_fade.GetValue());
      return LMessage::Empty();
    }
  }
  if (in.Is(LDropPane_Enter) && origin == &m_drop) {
    if (LDropReader(m_drop.Drag()).HasFlavor(SceneDragFlavor())) m_drop.SetDropEffect(kDropCopy);
    return LMessage::Empty();
  }
  if (in.Is(LDropPane_Drop) && origin == &m_drop) {
    // The bytes live in the reader.
    LDropReader reader(m_drop.Drag());
    const std::optional<std::span<const uint8_t>> bytes = reader.GetFlavorData(SceneDragFlavor(), 0);
    const bool taken = bytes && TakeSceneItem(*bytes);
    m_drop.SetDropEffect(taken ? kDropCopy : kDropNone);
    return LMessage::Empty();
  }
  if (in.Is(LMenuBar_Ready)) {
    if (auto* bar = dynamic_cast<LMenuBar*>(origin)) bar->EnableCommand(kCmdCapture, {}, OutputMode() != 1);
    // The base class gets this message as well, so it can prepare its own commands in the same
    // bar.
    return CModuleWin::Handle(in);
  }
  if (in.Is(LMenuItem_Selected)) {
    const auto* item = dynamic_cast<const LMenuItem*>(origin);
    if (item && item->HasCommand(kCmdCapture)) return CaptureInput(), LMessage::Empty();
  }
  return CModuleWin::Handle(in);
}
