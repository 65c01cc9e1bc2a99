/*
 * Joins a MIDI timecode source to a small window. The source's listener posts m_event, and Handle
 * answers that event by reading and showing the time, so no pane is touched from the listener.
 * Connect and Disconnect act on the source with the stored m_choice and then redraw the button
 * from the source's own state. ReadKeys and WriteKeys carry the choice, the place and the wish to
 * be connected from one run to the next.
 */
#include "cuesheet/timecode/mtc_reader_frame.h"

#include <array>
#include <memory>

#include "engine/timecode/mtc_sync_src.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/text_stream.h"
#include "platform/windows/window_style.h"
#include "ui/draw/font.h"
#include "ui/windows/window.h"
#include "ui/windows/window_placer.h"

namespace {

constexpr uint32_t kMtcrConnectTitle = 1;
constexpr uint32_t kMtcrSourceTitle = 2;
constexpr uint32_t kMtcrNoSource = 3;
constexpr char kMtcStartTime[] = "00:00:00:00";
constexpr std::string_view kMtcrChoiceGroup = "min";

LWindowSpec MtcReaderWinSpec() {
  using namespace platform;
  return LWindowSpec(LWindowSpec::kModule,
                     LWindowStyle(kWindowTitled | kWindowClosable | kWindowResizable, kWindowLevelNormal));
}

}  // namespace

CMtcReaderFrame::CMtcReaderFrame(LHandler* owner, LPane* parent, LAsyncHost* host, CMtcSyncSrc* source)
    : LFrame(owner, parent, MtcReaderWinSpec()),
      m_source(source),
      m_source_text(this, this),
      m_source_button(this),
      m_connect(this),
      m_time(this, this),
      m_event(this, host) {
  m_texts.Open(LResKey(kName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kName), nullptr, kResTypeLayout);
  SetTitle(m_texts.GetString(0).View());
  m_connect.SetTitle(m_texts.GetString(kMtcrConnectTitle).View());
  m_source_button.SetTitle(m_texts.GetString(kMtcrSourceTitle).View());
  m_time.SetText(kMtcStartTime);
  // A fixed pitch keeps the digits from shifting sideways as the time runs.
  LFont time_font(platform::FontKind::kUserFixedPitch);
  time_font.WithRelativeSize(200);
  m_time.SetFont(time_font);
  ShowSource();
  // The listener is added once the event and the time pane exist, since a call may follow at once.
  if (m_source) m_source->AddListener(this, &OnTime);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
}

CMtcReaderFrame::~CMtcReaderFrame() {
  // The listener goes first: cancelling the event before that would let a late call post to a
  // frame being destroyed.
  if (m_source) m_source->RemoveListener(this, &OnTime);
  m_event.Cancel();
}

void CMtcReaderFrame::OnTime(void* context, CSyncSource*) { static_cast<CMtcReaderFrame*>(context)->m_event.Post(); }

bool CMtcReaderFrame::IsConnected() const { return m_source && m_source->IsConnected(); }

bool CMtcReaderFrame::Connect() {
  // With no source chosen the port is left as it is. The result is read back from the source
  // afterwards, so a failed attempt shows as an unlit button.
  if (m_source && !m_choice.source.empty()) m_source->Connect(m_choice.source);
  ShowConnected();
  return IsConnected();
}

void CMtcReaderFrame::Disconnect() {
  if (m_source) m_source->Disconnect();
  ShowConnected();
}

void CMtcReaderFrame::ShowConnected() {
  m_connect.SetState(IsConnected() ? 1 : 0);
  m_connect.SetHighlight(IsConnected());
}

void CMtcReaderFrame::ShowTime() {
  if (!m_source) return;
  char buffer[32];
  LCharBufSink out(buffer, sizeof buffer);
  // The text lives in the local buffer, so it is handed to the pane before the buffer goes.
  m_source->GetTime().Format(out);
  m_time.SetText(out.View());
}

void CMtcReaderFrame::ShowSource() {
  m_source_text.SetText(m_choice.source.empty() ? m_texts.GetString(kMtcrNoSource).View()
                                                : std::string_view(m_choice.source));
}

void CMtcReaderFrame::SetSource(const SMidiInChoice& choice) {
  m_choice = choice;
  ShowSource();
}

void CMtcReaderFrame::ChooseSource() {
  // Read before the port is parted, as it decides the reconnection at the end. A cancelled dialog
  // leaves m_choice alone, so that reconnection returns to the old source.
  const bool was_connected = IsConnected();
  m_use_kept = false;
  Disconnect();
  {
    std::unique_ptr<CMidiPortDialog> dialog = NewMidiInputDialog(this, nullptr);
    dialog->Preset(m_choice.source);
    if (dialog->DoModal() == LModalDialog::kResultDefault) {
      const std::string choice = dialog->Choice();
      // An empty answer keeps the former choice. Both members of the new one get the same text.
      if (!choice.empty()) SetSource({choice, choice});
    }
    dialog->HideWindow();
  }
  if (was_connected) Connect();
}

void CMtcReaderFrame::WriteKeys(LPrefNode& node) {
  SaveMidiInPrefs(m_choice, node, kMtcrChoiceGroup);
  const CLRect rect = WindowContentRect();
  node.PutRect("wpos", {rect.left, rect.top, rect.right, rect.bottom});
  node.PutInt("visible", Window() && Window()->IsVisible() ? 1 : 0);
  // If "use" was read as 1 but the source was gone, m_use_kept is true and 1 is written again,
  // although the port is not connected.
  node.PutInt("use", IsConnected() || m_use_kept ? 1 : 0);
}

void CMtcReaderFrame::ReadKeys(LPrefNode& node) {
  SMidiInChoice choice = m_choice;
  LoadMidiInPrefs(choice, node, kMtcrChoiceGroup);
  SetSource(choice);
  std::array<int32_t, 4> rect{};
  // A rectangle without width or height is ignored: left 100 with right 100 fails the test, and
  // the window then counts as not yet placed.
  if (node.GetRect("wpos", rect) && rect[2] > rect[0] && rect[3] > rect[1]) {
    SetWindowContentRect(KeptOnScreens(Window(), CLRect{rect[0], rect[1], rect[2], rect[3]}));
    m_placed = true;
  }
  // Shown after the rectangle is applied, so the window comes up in its kept place.
  if (node.GetInt("visible", 0) != 0) SelectWindow();
  // Comes after SetSource, because Connect uses the choice just read.
  if (node.GetInt("use", 0) != 0) m_use_kept = !Connect();
}

void CMtcReaderFrame::ShowPlaced() { SelectWindowPlaced(*this, m_placed); }

LMessage CMtcReaderFrame::Handle(const LMessage& in) {
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_event) {
    ShowTime();
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_connect) {
    // A press replaces the kept wish: from here on "use" follows the real connection.
    m_use_kept = false;
    if (IsConnected()) {
      Disconnect();
    } else {
      Connect();
    }
    return LMessage::Empty();
  }
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_source_button) {
    ChooseSource();
    return LMessage::Empty();
  }
  return LFrame::Handle(in);
}

CMtcReaderWin::CMtcReaderWin(LHandler* owner, LPane* window_parent, LAsyncHost* host, CMtcSyncSrc* source)
    : CModule(window_parent), CMtcReaderFrame(owner, window_parent, host, source) {}
