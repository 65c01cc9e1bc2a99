/*
 * Joins a window of controls to one audio timecode source, which it uses but does not delete.
 * Control messages arrive in Handle and lead to the same Open, SetGain and SetMonitor that
 * ReadKeys uses for stored settings. Choice, gain and monitor state live in the frame, so they can
 * change while the input is closed; Open hands them to the source. Times take another path: the
 * source's listener posts an event, and Handle then reads and shows the time. The meter timer is
 * started by a successful Open, and its readings also notice an input that has stopped.
 */
#include "cuesheet/timecode/tc_reader_frame.h"

#include <algorithm>
#include <array>
#include <string>

#include "cuesheet/timecode/sound_in_sel_dialog.h"
#include "engine/timecode/audio_tc_sync_src.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/text_stream.h"
#include "platform/windows/window_style.h"
#include "ui/draw/font.h"
#include "ui/draw/picture.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr uint32_t kTcrMonitorTitle = 1;
constexpr uint32_t kTcrGainLabel = 2;
constexpr uint32_t kTcrLevelLabel = 3;
constexpr uint32_t kTcrOnTitle = 4;
constexpr uint32_t kTcrInputTitle = 5;
constexpr uint32_t kTcrDefaultInput = 6;
constexpr char kTcStartTime[] = "00:00:00:00";

LWindowSpec TcReaderWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowResizable, kWindowLevelNormal));
}

// Both meter pictures, loaded once and shared; loaded again while missing.
struct TcrMeterPictures {
  LHandle<LImage> lit;
  LHandle<LImage> dark;

  static TcrMeterPictures& Get() {
    // Built at the first call, so no picture is loaded before a reader is constructed; later
    // readers share the handles.
    static TcrMeterPictures pictures;
    if (!pictures.dark || !pictures.dark->IsValid()) {
      LImage::SetChecked(pictures.dark, new LPngImage(LResKey(CTcReaderFrame::kDarkPicture)));
      LImage::SetChecked(pictures.lit, new LPngImage(LResKey(CTcReaderFrame::kLitPicture)));
    }
    return pictures;
  }
};

}  // namespace

// The division cuts towards zero: -7 dB gives -3 + 15 = 12 segments, and -1 dB still gives 15. The
// clamp catches levels outside the scale, as +6 dB would give 18.
int32_t TcMeterSegments(int level_db) { return std::clamp(level_db / 2 + kTcMeterSegments, 0, kTcMeterSegments); }

CTcReaderFrame::CTcReaderFrame(LHandler* owner, LPane* parent, LAsyncHost* host, CAudioTcSyncSrc* source)
    : LFrame(owner, parent, TcReaderWinSpec()),
      m_host(host),
      m_source(source),
      m_input_text(this, this),
      m_input_button(this),
      m_on(this),
      m_time(this, this),
      m_level_label(this, this),
      m_meter(this, this),
      m_gain_label(this, this),
      m_gain_slider(this),
      m_monitor_box(this),
      m_event(this, host),
      m_meter_timer(this) {
  m_texts.Open(LResKey(kName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_monitor_box.SetTitle(m_texts.GetString(kTcrMonitorTitle).View());
  m_gain_label.SetText(m_texts.GetString(kTcrGainLabel).View());
  m_level_label.SetText(m_texts.GetString(kTcrLevelLabel).View());
  m_on.SetTitle(m_texts.GetString(kTcrOnTitle).View());
  m_input_button.SetTitle(m_texts.GetString(kTcrInputTitle).View());
  m_time.SetText(kTcStartTime);
  LFont time_font(platform::FontKind::kUserFixedPitch);
  time_font.WithRelativeSize(200);
  m_time.SetFont(time_font);
  const TcrMeterPictures& pictures = TcrMeterPictures::Get();
  m_meter.SetSteps(kTcMeterSegments);
  m_meter.SetPictures(pictures.dark, pictures.lit, 0);
  m_gain_slider.SetRange(kMinGainDb, kMaxGainDb);
  m_gain_slider.SetValue(0);
  ShowInput();
  if (m_source) m_source->AddListener(this, &OnTime);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CTcReaderFrame::~CTcReaderFrame() {
  // The listener goes before the event is cancelled; in the other order the worker could post the
  // event again for a frame being destroyed.
  if (m_source) m_source->RemoveListener(this, &OnTime);
  m_event.Cancel();
}

void CTcReaderFrame::OnTime(void* context, CSyncSource*) { static_cast<CTcReaderFrame*>(context)->m_event.Post(); }

bool CTcReaderFrame::IsOpen() const { return m_source && m_source->IsOpen(); }

bool CTcReaderFrame::Open() {
  if (!m_source) return false;
  // An input that is already open is left as it is, so a changed m_choice takes effect only after
  // a Close.
  if (!m_source->IsOpen() && m_source->Open(m_choice)) {
    m_source->SetGainDb(m_gain);
    m_source->SetMonitor(m_monitor);
    m_meter_timer.Start(kMeterMs);
  }
  // Runs after a failure too, so the button shows the real state and not the press.
  ShowOpen();
  return IsOpen();
}

void CTcReaderFrame::Close() {
  if (m_source) m_source->Close();
  m_meter_timer.Stop();
  m_meter.SetLevel(0);
  ShowOpen();
}

void CTcReaderFrame::ShowOpen() {
  m_on.SetState(IsOpen() ? 1 : 0);
  m_on.SetHighlight(IsOpen());
}

void CTcReaderFrame::ShowTime() {
  if (!m_source) return;
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  // The time is fetched here and not carried by the notification, so a late event still shows the
  // source's current time.
  m_source->GetTime().Format(out);
  m_time.SetText(out.View());
}

void CTcReaderFrame::ShowInput() {
  // The device decides first: without one the default text shows, even if a source name is set.
  if (m_choice.device.empty()) {
    m_input_text.SetText(m_texts.GetString(kTcrDefaultInput).View());
  } else if (m_choice.source.empty()) {
    m_input_text.SetText(m_choice.device);
  } else {
    m_input_text.SetText(m_choice.device + " / " + m_choice.source);
  }
}

void CTcReaderFrame::ReadMeter() {
  if (!IsOpen()) {
    // The device stopped on its own (unplugged): the reader is off.
    Close();
    return;
  }
  m_meter.SetLevel(TcMeterSegments(m_source->LevelDb()));
  // Armed again after each reading; the path above returns without this, which ends the polling.
  m_meter_timer.Start(kMeterMs);
}

void CTcReaderFrame::SetGain(int32_t db) {
  // Kept even while the input is closed, for Open to apply later. A request for 10 dB is stored,
  // shown and sent as 3.
  m_gain = std::clamp(db, kMinGainDb, kMaxGainDb);
  m_gain_slider.SetValue(m_gain);
  if (IsOpen()) m_source->SetGainDb(m_gain);
}

void CTcReaderFrame::SetMonitor(bool on) {
  m_monitor = on;
  m_monitor_box.SetChecked(on);
  if (IsOpen()) m_source->SetMonitor(on);
}

void CTcReaderFrame::SetChoice(const platform::AudioInputChoice& choice) {
  m_choice = choice;
  ShowInput();
}

void CTcReaderFrame::ChooseInput() {
  // Must be read before Close, which would make it false every time.
  const bool was_open = IsOpen();
  m_use_kept = false;
  Close();
  {
    // The block destroys the dialog before the input is opened again. Without a source the device
    // list is empty.
    CSoundInSelDialog dialog(this, nullptr, m_source ? m_source->Devices() : std::vector<platform::AudioInputDevice>{});
    dialog.SetChoice(m_choice);
    if (dialog.DoModal() == LModalDialog::kResultDefault) SetChoice(dialog.GetChoice());
    dialog.HideWindow();
  }
  // Also reached when the dialog was cancelled; the input then comes back with the old choice.
  if (was_open) Open();
}

void CTcReaderFrame::WriteKeys(LPrefNode& node) {
  {
    LPrefNode input(node, "sin");
    input.PutString("dev", m_choice.device);
    input.PutString("src", m_choice.source);
  }
  node.PutInt("gain", m_gain);
  node.PutInt("thru", m_monitor ? 1 : 0);
  const CLRect rect = WindowContentRect();
  node.PutRect("wpos", {rect.left, rect.top, rect.right, rect.bottom});
  node.PutInt("visible", Window() && Window()->IsVisible() ? 1 : 0);
  // The condition is (IsOpen() || m_use_kept), so an input that failed to open from the
  // preferences is still written as 1.
  node.PutInt("use", IsOpen() || m_use_kept ? 1 : 0);
}

void CTcReaderFrame::ReadKeys(LPrefNode& node) {
  {
    LPrefNode input(node, "sin", LPrefOpen::kFindOnly);
    if (input.IsOpen()) {
      // Starts from the current choice, so a missing "dev" or "src" leaves that part unchanged.
      platform::AudioInputChoice choice = m_choice;
      LStr text;
      if (input.GetString("dev", text)) choice.device = std::string(text.View());
      text = LStr();
      if (input.GetString("src", text)) choice.source = std::string(text.View());
      SetChoice(choice);
    }
  }
  // Choice, gain and monitor are all set before "use" is looked at below, because Open passes them
  // to the source. The current values serve as defaults for missing keys.
  SetGain(static_cast<int32_t>(node.GetInt("gain", m_gain)));
  SetMonitor(node.GetInt("thru", m_monitor ? 1 : 0) != 0);
  std::array<int32_t, 4> rect{};
  // An empty or inverted rectangle is ignored and m_placed stays as it was, leaving ShowPlaced to
  // find a place.
  if (node.GetRect("wpos", rect) && rect[2] > rect[0] && rect[3] > rect[1]) {
    SetWindowContentRect(KeptOnScreens(Window(), CLRect{rect[0], rect[1], rect[2], rect[3]}));
    m_placed = true;
  }
  if (node.GetInt("visible", 0) != 0) SelectWindow();
  // Set only when "use" was stored as non-zero: false after a successful Open, true after a failed
  // one.
  if (node.GetInt("use", 0) != 0) m_use_kept = !Open();
}

void CTcReaderFrame::ShowPlaced() { SelectWindowPlaced(*this, m_placed); }

LMessage CTcReaderFrame::Handle(const LMessage& in) {
  // Here and below the origin is checked along with the message, since both buttons send
  // LStdCtl_Selected.
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    ShowTime();
    return LMessage::Empty();
  }
  if (in.Is(LTimer_Expire) && in.Origin() == &m_meter_timer) {
    ReadMeter();
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_on) {
    // The user's press overrides the stored wish: if Open fails now, "use" is written as 0.
    m_use_kept = false;
    if (IsOpen()) {
      Close();
    } else {
      Open();
    }
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_input_button) {
    ChooseInput();
    return LMessage::Empty();
  }
  if (in.Is(CSlider_Change) && in.Origin() == &m_gain_slider) {
    SetGain(m_gain_slider.GetIntValue());
    return LMessage::Empty();
  }
  if (in.Is(LStdCheck_Change) && in.Origin() == &m_monitor_box) {
    SetMonitor(m_monitor_box.IsChecked());
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}

CSmpteReaderWin::CSmpteReaderWin(LHandler* owner, LPane* window_parent, LAsyncHost* host, CAudioTcSyncSrc* source)
    : CModule(window_parent), CTcReaderFrame(owner, window_parent, host, source) {}
