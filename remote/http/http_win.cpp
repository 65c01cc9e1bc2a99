/*
 * Runs module windows that can be watched and controlled from a web browser. All windows share one
 * CFormServer, made and started by the first window and destroyed with the last. Each window
 * registers a page provider and, once it has a kind number, a post handler; posted levels collect
 * in m_levels, and while remote mode is on a timer hands them to the driver. Requests and timers
 * run on the worker, windows and dialogs on the main thread, so a change of remote mode reaches
 * the status pane through m_status_note.
 */
#include "remote/http/http_win.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/modules/module_mgr.h"
#include "foundation/files/location.h"
#include "foundation/files/xdg_folders.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/param_list.h"
#include "foundation/res/res_chain.h"
#include "foundation/text/numbers.h"
#include "platform/windows/window_style.h"
#include "remote/http/http_server_dlg.h"
#include "remote/module_text_font.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/draw/font.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

constexpr std::string_view kHttpPortKey = "port";
constexpr std::string_view kPwdKey = "pwd";
constexpr std::string_view kServerOnKey = "srvon";
constexpr std::string_view kPlaceKey = "httplastplace";
constexpr std::string_view kNoCacheText =
    "Content-Type: text/plain;\r\nCache-Control: no-cache, no-store, must-revalidate\r\nPragma: no-cache\r\n";

// Shared by every HTTP window (main thread).
struct SHttpShared {
  std::unique_ptr<CFormServer> server;
  std::vector<CHttpWin*> windows;
  CHttpWin::DialogRunner runner = nullptr;
};

SHttpShared& Common() {
  static SHttpShared shared;
  return shared;
}

LRec* HttpParams() {
  CAppSettings* settings = CAppSettings::Instance();
  return settings && settings->Root() ? settings->Root()->GetNested(kSetHttp) : nullptr;
}

uint16_t StoredPort() {
  // A stored value outside 0 to 65535 gives the default instead of reaching the cast, which would
  // turn 65536 into 0.
  const long port = LParamList::GetIntOr(HttpParams(), kHttpPortKey, CHttpServer::kDefaultPort);
  // 0 takes any free port (the dialog offers 1 to 65535; tests and tools ask for 0).
  return port >= 0 && port <= 65535 ? static_cast<uint16_t>(port) : CHttpServer::kDefaultPort;
}

std::string StoredPassword() {
  LStr password;
  if (LRec* params = HttpParams()) LParamList::GetScrambled(password, params, kPwdKey, CHttpWin::kPasswordKey);
  return password.ToString();
}

void SetServerOn(bool on) {
  if (LRec* params = HttpParams()) LParamList::SetInt(params, nullptr, kServerOnKey, on ? 1 : 0);
}

// The path's segments after the leading "/" characters.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Pushes at least one segment, so ServePage may read segments[0] even for an empty path.
  // "/1/.mon" gives "1" and ".mon"; "/1/" gives "1" and an empty one. The views point into the
  // path, which has to outlive them.
  while (true) {
    const size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

CHttpWin::CHttpWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver)
    : CModuleWin(manager, window_parent, LWindowSpec(LWindowSpec::kModule, LWindowStyle(kWindowStyle)),
                 &SavedPlace()),
      m_host(host),
      m_driver(driver),
      m_address_label(this, this),
      m_address(this, this),
      m_status_pane(this, this),
      m_output_timer(this, host),
      m_remote_timer(this, host),
      m_status_note(this, host) {
  if (LRec* params = HttpParams()) {
    const std::array<int32_t, 4> place = LParamList::GetPlace(params, kPlaceKey);
    if (place[0] < place[2] && place[1] < place[3]) SavedPlace() = CLRect{place[0], place[1], place[2], place[3]};
  }
  m_texts.Open(LResKey(kTextsName), nullptr, kResTypeStrings);
  m_layout.Open(LResKey(kTextsName), nullptr, kResTypeLayout);
  m_status_texts.Open(LResKey(kStatusName), nullptr, kResTypeStrings);
  SetTitle(m_texts.GetString(0).View());
  for (LTextPane* pane : {&m_address_label, &m_address, &m_status_pane}) pane->SetFont(ModuleTextFont());
  m_address_label.SetText(m_texts.GetString(1).View());
  m_address.SetText("/1/");
  SHttpShared& shared = Common();
  // Listed before the server starts, because StartServer ends in RefreshAll, which shows the
  // status in listed windows only.
  shared.windows.push_back(this);
  if (!shared.server) {
    shared.server = std::make_unique<CFormServer>(nullptr, host);
    StartServer();
  }
  m_provider = shared.server->AddPageProvider(
      [this](const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string* headers) {
        return ServePage(target, body, headers);
      });
  PlaceWindow(kDefaultPlace);
  SetLayout(m_layout, LLayoutMode::kPasses);
  Reflow();
  if (m_driver) m_driver->SetCallback(this, &OnFrame);
  RefreshAll();
}

CHttpWin::~CHttpWin() {
  SHttpShared& shared = Common();
  // No request of this window is served once these return (they take the
  // worker's lock), so nothing waits here.
  shared.server->RemovePageProvider(m_provider);
  if (m_post_handler) shared.server->RemovePostHandler(m_post_handler);
  {
    LHostLock lock(*m_host);
    SetRemote(false);
    m_output_timer.Stop();
    m_remote_timer.Stop();
    if (m_driver) m_driver->SetCallback(nullptr, nullptr);
  }
  SavePlace();
  std::erase(shared.windows, this);
  if (shared.windows.empty()) shared.server.reset();
}

void CHttpWin::SavePlace() {
  LRec* params = HttpParams();
  const CLRect& place = SavedPlace();
  if (params && place.left < place.right && place.top < place.bottom)
    LParamList::SetPlace(params, kPlaceKey, {place.left, place.top, place.right, place.bottom});
}

bool CHttpWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  auto driver = std::make_unique<CNetDriver>(&args.manager, args.host);
  // The window keeps a plain pointer to the driver and still uses it in its destructor, so the
  // driver must outlive the window.
  parts.window = std::make_unique<CHttpWin>(&args.manager, args.window_parent, args.host, driver.get());
  parts.driver = std::move(driver);
  return true;
}

CFormServer* CHttpWin::Server() noexcept { return Common().server.get(); }

void CHttpWin::SetDialogRunnerForTesting(DialogRunner runner) noexcept { Common().runner = runner; }

int CHttpWin::StartServer() {
  CFormServer* server = Server();
  if (!server) return 2;
  // Set before listening starts, so the first request already meets it.
  server->SetPassword(StoredPassword());
  const uint16_t port = StoredPort();
  const int result = server->Server().Start(port);
  // Stores what came of the attempt, not the wish: a failed start writes 0.
  SetServerOn(server->Server().IsListening());
  RefreshAll();
  return result;
}

void CHttpWin::RunServerDialog() {
  CFormServer* server = Server();
  if (!server) return;
  CHttpServerDlg dialog(this, nullptr);
  dialog.SetPort(StoredPort());
  dialog.SetPassword(StoredPassword());
  const DialogRunner runner = Common().runner;
  const uint32_t result = runner ? runner(dialog) : dialog.DoModal();
  // Anything but OK, Cancel included, stops the server and leaves the stored port and password as
  // they were.
  if (result != LModalDialog::kResultDefault) {
    server->Server().Stop();
    SetServerOn(false);
    RefreshAll();
    return;
  }
  // Saved first, because StartServer reads the port and password back from the settings.
  if (LRec* params = HttpParams()) {
    LParamList::SetInt(params, nullptr, kHttpPortKey, static_cast<long>(dialog.Port()));
    LParamList::PutScrambled(params, kPwdKey, kPasswordKey, dialog.Password());
  }
  // StartServer has already shown the off status in every window; the failure text replaces it in
  // this window only. With a test runner set, the message box is left out.
  if (StartServer() != 0) {
    m_status = kStatusPortFailed;
    m_status_text = m_status_texts.GetString(kStatusPortFailed);
    m_status_pane.SetText(m_status_text.View());
    if (!runner) {
      CSimpleMessageDialog message(this, nullptr, LWindowSpec(LWindowSpec::kDialog, LWindowStyle(0)));
      message.Run(m_status_text.View(), 0, false);
    }
  }
}

bool CHttpWin::IsRemote() {
  LHostLock lock(*m_host);
  return m_remote;
}

uint8_t CHttpWin::Level(uint32_t channel) {
  LHostLock lock(*m_host);
  // The index is the channel number itself: Field fills 1 to 512, and no post writes element 0. A
  // channel past the end reads as 0.
  return channel < m_levels.size() ? m_levels[channel] : 0;
}

// Keeps the latest frame whose first byte is 0 for the ".mon" page, that byte included; other
// frames leave m_input as it was.
void CHttpWin::OnFrame(void* context, CDmxFrame& frame) {
  auto& self = *static_cast<CHttpWin*>(context);
  const std::span<const uint8_t> bytes = frame.Data().first(std::min<size_t>(frame.Length(), CDmxFrame::kMaxLength));
  if (bytes.empty() || bytes[0] != 0) return;
  self.m_input.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool CHttpWin::ServePage(const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string* headers) {
  const std::vector<std::string_view> segments = Segments(target.path);
  const LNumText number = FormatULong(m_number.load());
  // False hands the request to the next provider and in the end to the built-in page. A window
  // without a number declines every path, even "/0/".
  if (m_number.load() == 0 || segments[0] != number.View()) return false;
  const std::string_view page = segments.size() > 1 ? segments[1] : std::string_view();
  // Both "/3" and "/3/" reach the page of window number 3, and segments after the second are
  // ignored.
  if (page.empty() || page == "index.html" || page == "index.htm") {
    const std::optional<std::string> folder = LocationToPath(GetSharedSupportPath("misc"));
    if (!folder) return false;
    // Opened anew for each request; when that fails the window declines, as for a path it does not
    // know.
    std::unique_ptr<CHttpFileBody> file = CHttpFileBody::Open(*folder + "/httpmdl.html");
    if (!file) return false;
    *body = std::move(file);
    headers->assign(CFormServer::kHtmlHeaders);
    return true;
  }
  if (page != ".mon") return false;
  auto text = std::make_unique<CHttpMemBody>();
  std::string& out = text->Bytes();
  out.reserve(m_input.size() * 3);
  for (char byte : m_input) {
    char digits[4];
    char* cursor = digits;
    // The cast keeps a byte such as 0xFF from being widened as a negative char.
    WriteHexDigits(cursor, static_cast<uint8_t>(byte), 0, false);
    out.append(digits, cursor);
    out.push_back(' ');
  }
  *body = std::move(text);
  headers->assign(kNoCacheText);
  return true;
}

void CHttpWin::Field(std::string_view name, std::string_view value) {
  if (name == "fdr") {
    const LNumScan<unsigned long> channel = ScanULong(value, 10);
    if (channel.length == 0) return;
    // The second scan starts where the first stopped, so the value holds the channel, then the
    // level. Channels outside 1 to 512 are ignored, and a level of 300 is stored as 255. Levels
    // posted in local mode are kept too and go out once remote mode is on.
    const LNumScan<unsigned long> level = ScanULong(value.substr(channel.length), 10);
    if (level.length == 0 || channel.value < 1 || channel.value > 512) return;
    m_levels[channel.value] = static_cast<uint8_t>(std::min<unsigned long>(level.value, 255));
  } else if (name == "mod") {
    if (value == "rmt") {
      SetRemote(true);
      // Started on each such post, also when SetRemote had nothing to change, so a client holds
      // remote mode by repeating the field. When the timer expires, Handle switches the mode off.
      m_remote_timer.Start(kRemoteMs);
    } else {
      SetRemote(false);
    }
  }
}

// Callers hold the host's lock. Without a change it returns early, so the driver's mode is set and
// the note posted only on a real switch.
void CHttpWin::SetRemote(bool on) {
  if (m_remote == on) return;
  m_remote = on;
  if (on) {
    m_output_timer.Start(kOutputMs);
  } else {
    m_output_timer.Stop();
    m_remote_timer.Stop();
  }
  if (m_driver) m_driver->SetMode(on ? CNetDriver::Mode::kReceived : CNetDriver::Mode::kLocal);
  // Posts and timers bring this here on the worker, while the panes belong to the main thread, so
  // ShowStatus is left to the note.
  m_status_note.Post();
}

void CHttpWin::ShowStatus() {
  CFormServer* server = Server();
  const bool listening = server && server->Server().IsListening();
  uint32_t status = listening ? kStatusListening : kStatusOff;
  if (listening && IsRemote()) status = kStatusRemote;
  m_status = status;
  m_status_text = m_status_texts.GetString(status);
  m_status_pane.SetText(m_status_text.View());
}

void CHttpWin::RefreshAll() {
  for (CHttpWin* window : Common().windows) window->ShowStatus();
}

void CHttpWin::SetKindNumber(uint32_t number) {
  CModuleWin::SetKindNumber(number);
  if (number == m_number.load()) return;
  CFormServer* server = Server();
  // The old path's handler goes before the number changes, so posts to the old address no longer
  // reach this window.
  if (m_post_handler) server->RemovePostHandler(m_post_handler);
  m_post_handler = 0;
  m_number.store(number);
  if (number == 0) return;
  // Number 3 gives the post path "/3/.Cmd" and the address "/3/"; number 0 has already returned,
  // leaving no handler.
  const std::string prefix = "/" + std::string(FormatULong(number).View()) + "/";
  m_post_handler = server->AddPostHandler(
      prefix + ".Cmd", [this](std::string_view field, std::string_view value) { Field(field, value); });
  m_address.SetText(prefix);
}

// The inner scope closes the empty kTagHttp chunk before the base class writes its own.
void CHttpWin::WriteChunk(LChunkWriter& parent) {
  { LChunkWriter chunk(parent, kTagHttp); }
  CModuleWin::WriteChunk(parent);
}

void CHttpWin::ReadChunk(LChunkReader& parent) {
  for (;;) {
    LChunkReader chunk(parent);
    // Tag 0 ends the list. The window's own chunk holds nothing to read, so it is passed over; the
    // others go to the base class.
    if (chunk.Tag() == 0) break;
    if (chunk.Tag() != kTagHttp) ReadBaseChunk(chunk);
  }
}

LMessage CHttpWin::Handle(const LMessage& in) {
  if (in.Is(LWindow_Place) && Window() && in.Origin() == Window()) {
    // The base keeps the kind's place; the settings keep it as it is now,
    // as other windows' places are kept.
    const LMessage answer = CModuleWin::Handle(in);
    SavePlace();
    return answer;
  }
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_output_timer) {  // worker
    // The timer is started again at each tick, and only in remote mode. A tick already on its way
    // when the mode ended sends nothing and sets no other.
    if (m_remote && m_driver) {
      m_driver->PutReceived(m_levels);
      m_output_timer.Start(kOutputMs);
    }
    return LMessage::Empty();
  }
  if (in.Is(LAsyncTimer_Expire) && in.Origin() == &m_remote_timer) {  // worker
    SetRemote(false);
    return LMessage::Empty();
  }
  if (in.Is(LAsyncEvent_Note) && in.Origin() == &m_status_note) {
    ShowStatus();
    return LMessage::Empty();
  }
  // Does not return: the message goes on to the base class as well.
  if (in.Is(LMenuBar_Ready)) {
    if (auto* const bar = dynamic_cast<LMenuBar*>(in.Origin())) {
      bar->EnableCommand(cHtpServer);
      if (Server() && Server()->Server().IsListening()) bar->CheckCommand(cHtpServer);
    }
  }
  if (in.Is(LMenuItem_Selected)) {
    auto* const item = dynamic_cast<LMenuItem*>(in.Origin());
    if (item && item->HasCommand(cHtpServer)) {
      RunServerDialog();
      return LMessage::Empty();
    }
  }
  return CModuleWin::Handle(in);
}
