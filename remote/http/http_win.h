// The HTTP module's window (kind 19): a web remote. Each open HTTP module
// serves, under /n/ (n its number among the HTTP modules, from 1), the remote
// page (the shared data's misc/httpmdl.html, streamed), the live levels at
// /n/.mon (each byte of the latest start-code-0 frame that reached the
// module, start code first, in lower-case hexadecimal without padding, each
// followed by a space), and takes form posts at /n/.Cmd: "fdr" ("channel
// level": channels 1-512, levels clipped to 255) and "mod" ("rmt" turns
// remote mode on for 10 s more, anything else turns it off).
// In remote mode the module's network driver sends the posted levels (mode
// 1), every 23 ms; remote mode ends 10 s after the last "rmt". Levels stay
// as posted across remote on and off.
// The first HTTP window starts the application's HTTP server on the stored
// port (default 51005); the last one to close deletes it. The server command
// (cHtpServer, checked while the server listens) opens the server dialog:
// OK stores the port and the password and starts the server again (a port
// that cannot be opened shows status text 3), Cancel stops the server and
// clears the server-on flag.
// Settings: the application settings' 'htps' list holds "port", "pwd"
// (scrambled), "srvon" (the server-on flag) and "httplastplace" (where an
// HTTP window was last put: written whenever one is moved or resized, and
// when one closes). Chunk: an empty 'HTPW', then the base 'DMUI'.
// Texts: 'CST#' "QVHTTPWIN": 0 the title, 1 the label before the page's
// address; 'CST#' "QVHTTPSTAT": 0 off, 1 listening, 2 listening and in remote
// mode, 3 the port could not be opened. Layout 'LAYO' "QVHTTPWIN": pane 1
// the label, 2 the address, 3 the status.
// Threads: the window on the main thread; pages, posts and both timers on
// the worker under the engine lock (remote mode starts and ends there).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/drivers/net_driver.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_win.h"
#include "foundation/res/str_list_res.h"
#include "foundation/threads/async.h"
#include "foundation/threads/async_event.h"
#include "remote/http/http_server.h"
#include "ui/menus/menu.h"
#include "ui/panes/text_pane.h"

QV_COMMAND(cHtpServer);

class CHttpServerDlg;

class CHttpWin : public CModuleWin, public CModulePlace<CHttpWin> {
 public:
  static constexpr uint32_t kKind = 19;
  // Resource names: its texts and layout, its status texts.
  static constexpr char kTextsName[] = "QVHTTPWIN";
  static constexpr char kStatusName[] = "QVHTTPSTAT";
  static constexpr int32_t kWindowStyle = 3;  // titled, closable, miniaturizable; no menu bar
  static constexpr CLRect kDefaultPlace{480, 100, 480 + 300, 100 + 90};
  static constexpr uint32_t kTagHttp = 0x48545057;  // 'HTPW'
  static constexpr uint32_t kOutputMs = 23;
  static constexpr uint32_t kRemoteMs = 10000;
  // The scrambling key of the stored password: stored preferences depend on
  // it, so it never changes.
  static constexpr uint32_t kPasswordKey = 0x51564854;
  enum Status : uint32_t { kStatusOff = 0, kStatusListening = 1, kStatusRemote = 2, kStatusPortFailed = 3 };

  CHttpWin(LHandler* manager, LPane* window_parent, LAsyncHost* host, CNetDriver* driver);
  ~CHttpWin() override;

  // The factory's maker of kind 19: a network driver, then its window.
  static bool Make(const SModuleMakeArgs& args, SModuleParts& parts);

  // The application's HTTP site and server while an HTTP window is open.
  static CFormServer* Server() noexcept;
  // Runs the server dialog (main thread). Tests replace the modal run: the
  // runner fills the dialog and answers 1 (OK) or 2 (Cancel).
  using DialogRunner = uint32_t (*)(CHttpServerDlg& dialog);
  static void SetDialogRunnerForTesting(DialogRunner runner) noexcept;
  void RunServerDialog();
  // Starts the server on the stored port; the open result (0, 2, 3).
  static int StartServer();

  // The module's number among HTTP modules, from 1 (its path prefix); 0
  // (nothing served) until the module manager numbers it.
  uint32_t PageNumber() const noexcept { return m_number.load(); }
  // The pane that shows the page's address ("/n/").
  const LTextPane& AddressPane() const noexcept { return m_address; }
  bool IsRemote();
  uint8_t Level(uint32_t channel);
  uint32_t GetStatus() const noexcept { return m_status; }
  const LStr& StatusText() const noexcept { return m_status_text; }
  // A form field, as the server delivers it (worker, engine lock).
  void Field(std::string_view name, std::string_view value);

  // Serves and takes posts under /number/ from now on.
  void SetKindNumber(uint32_t number) override;
  void WriteChunk(LChunkWriter& parent) override;
  void ReadChunk(LChunkReader& parent) override;

  LMessage Handle(const LMessage& in) override;

 private:
  static void OnFrame(void* context, CDmxFrame& frame);
  bool ServePage(const SHttpTarget& target, std::unique_ptr<CHttpBody>* body, std::string* headers);
  // Worker, engine lock.
  void SetRemote(bool on);
  void ShowStatus();
  static void RefreshAll();
  void SavePlace();

  LAsyncHost* const m_host;
  CNetDriver* const m_driver;  // owned by the module manager's entry
  LStrListResRef m_texts;
  LStrListResRef m_layout;
  LStrListResRef m_status_texts;
  LTextPane m_address_label;
  LTextPane m_address;
  LTextPane m_status_pane;
  uint32_t m_status = kStatusOff;
  LStr m_status_text;
  std::atomic<uint32_t> m_number{0};
  uint32_t m_provider = 0;
  uint32_t m_post_handler = 0;
  // Worker state, under the engine lock.
  LAsyncTimer m_output_timer;
  LAsyncTimer m_remote_timer;
  LAsyncEvent m_status_note;
  bool m_remote = false;
  std::array<uint8_t, 513> m_levels{};
  std::string m_input;  // the latest start-code-0 frame that arrived
};
