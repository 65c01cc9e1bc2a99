// The HTTP module: its pages and form fields through the application's form
// server, remote mode on the injected clock, two modules side by side, the
// server dialog and the stored settings, and the 'HTPW' chunk.
#include "remote/http/http_win.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/app_settings.h"
#include "foundation/records/chunk_format.h"
#include "foundation/records/param_list.h"
#include "remote/http/http_server_dlg.h"
#include "tests/support/engine_support.h"
#include "tests/support/http_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace http_win_test {

namespace {

using http_test::Body;
using http_test::Exchange;

constexpr uint32_t kLocal = 0x7F000001;
constexpr uint32_t kPeer = 0x7F000002;

class HttpWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    settings = std::make_unique<CAppSettings>();
    // Any free port: the stored default may be taken on this machine.
    LParamList::SetInt(Params(), nullptr, "port", 0);
    window = Make(driver, 1);
  }
  void TearDown() override {
    window.reset();
    CHttpWin::SetDialogRunnerForTesting(nullptr);
    settings.reset();
    window_support::WindowTest::TearDown();
  }
  // The window as the module manager numbers the `number`th HTTP module.
  std::unique_ptr<CHttpWin> Make(CNetDriver& for_driver, uint32_t number) {
    auto made = std::make_unique<CHttpWin>(&manager, nullptr, &host, &for_driver);
    made->SetModuleName("HTTP #" + std::to_string(number), "HTTP", "HTTP", number - 1);
    made->SetKindNumber(number);
    return made;
  }
  LRec* Params() { return settings->Root()->GetNested(kSetHttp); }
  // One request from `peer` through the application's server, as the worker
  // serves it.
  std::string Request(std::string_view request, uint32_t peer = kPeer) {
    LHostLock lock(host);
    CHttpConnection connection(*CHttpWin::Server(), kLocal, peer, host.Now());
    return Exchange(connection, request, host.Now());
  }
  std::string Post(std::string_view body, std::string_view path = "/1/.Cmd") {
    return Request("POST " + std::string(path) + " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                   "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body));
  }
  void Frame(std::initializer_list<uint8_t> slots, uint8_t start_code = 0) {
    LHostLock lock(host);
    chain.source.Send(slots, start_code);
  }

  std::unique_ptr<CAppSettings> settings;
  window_support::WindowOwner manager;
  engine_test::ManualHost host;
  CNetDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<CHttpWin> window;
};

constexpr std::string_view kNoContent = "HTTP/1.1 204 No Content.\r\nContent-Length:0\r\n\r\n";

TEST_F(HttpWin, FaderPostsSetLevelsClippedAndIgnoreChannelsOutsideTheUniverse) {
  EXPECT_EQ(Post("fdr=1+300&mod=rmt"), kNoContent);
  EXPECT_EQ(window->Level(1), 255);
  struct Case {
    const char* body;
    uint32_t channel;
    uint8_t level;
  };
  const Case cases[] = {
      {"fdr=512+7", 512, 7},
      {"fdr=2%2016", 2, 16},  // "2 16"
      {"fdr=0+9", 0, 0},
      {"fdr=513+9", 512, 7},
      {"fdr=3", 3, 0},       // no level
      {"fdr=x+9", 1, 255},   // no channel
      {"other=3+9", 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Post(c.body), kNoContent) << c.body;
    EXPECT_EQ(window->Level(c.channel), c.level) << c.body;
  }
  // A multipart post (as curl -F sends it) is read the same way.
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"fdr\"\r\n\r\n4 44\r\n--XyZ--\r\n";
  EXPECT_EQ(Request("POST /1/.Cmd HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body),
            kNoContent);
  EXPECT_EQ(window->Level(4), 44);
}

TEST_F(HttpWin, MonAnswersTheLatestInputFrameInHex) {
  EXPECT_EQ(Body(Request("GET /1/.mon HTTP/1.1\r\n\r\n")), "");  // nothing arrived yet
  Frame({255, 16});
  Frame({1, 2, 3}, 0xCC);  // another start code leaves the levels as they were
  const std::string answer = Request("GET /1/.mon HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer,
            "HTTP/1.1 200 OK.\r\nContent-Type: text/plain;\r\nCache-Control: no-cache, no-store, must-revalidate\r\n"
            "Pragma: no-cache\r\nContent-Length:8\r\n\r\n0 ff 10 ");
}

TEST_F(HttpWin, RemoteModeOutputsThePostedLevelsUntilTenSecondsAfterTheLastRmt) {
  Frame({9, 9});
  EXPECT_EQ(Post("fdr=1+200&fdr=2+16&mod=rmt"), kNoContent);
  EXPECT_TRUE(window->IsRemote());
  window->Handle(LMessage(LAsyncEvent_Note, nullptr, window.get()));  // the status note, as the main loop gives it
  host.Advance(2 * CHttpWin::kOutputMs + 1);
  ASSERT_FALSE(chain.sink.Arrivals().empty());
  const auto& sent = chain.sink.Arrivals().back();
  ASSERT_GE(sent.slots.size(), 2u);
  EXPECT_EQ(sent.slots[0], 200);
  EXPECT_EQ(sent.slots[1], 16);

  host.Advance(5000);
  EXPECT_EQ(Post("mod=rmt"), kNoContent);  // restarts the 10 s
  host.Advance(CHttpWin::kRemoteMs - 1);
  EXPECT_TRUE(window->IsRemote());
  host.Advance(1);
  EXPECT_FALSE(window->IsRemote());
  // The driver is back to its input: the next frame passes through.
  Frame({7, 8});
  host.Advance(50);
  EXPECT_EQ(chain.sink.Arrivals().back().slots[0], 7);
  // Any other "mod" ends remote mode at once.
  EXPECT_EQ(Post("mod=rmt"), kNoContent);
  EXPECT_EQ(Post("mod=off"), kNoContent);
  EXPECT_FALSE(window->IsRemote());
  EXPECT_EQ(window->Level(1), 200);  // levels stay
}

TEST_F(HttpWin, TwoModulesAnswerUnderTheirOwnNumbers) {
  CNetDriver second_driver{nullptr, &host};
  std::unique_ptr<CHttpWin> second = Make(second_driver, 2);
  EXPECT_EQ(second->PageNumber(), 2u);
  EXPECT_EQ(Post("fdr=1+20", "/2/.Cmd"), kNoContent);
  EXPECT_EQ(second->Level(1), 20);
  EXPECT_EQ(window->Level(1), 0);
  EXPECT_EQ(Post("fdr=1+20", "/3/.Cmd").substr(0, 21), "HTTP/1.1 404 Not Foun");
  const int32_t port = CHttpWin::Server()->Server().Port();
  ASSERT_GE(port, 0);
  window.reset();  // closing the first leaves the server running
  ASSERT_NE(CHttpWin::Server(), nullptr);
  EXPECT_EQ(CHttpWin::Server()->Server().Port(), port);
  EXPECT_EQ(Post("fdr=1+21", "/2/.Cmd"), kNoContent);
  EXPECT_EQ(Post("fdr=1+21", "/1/.Cmd").substr(0, 12), "HTTP/1.1 404");
  second.reset();
  EXPECT_EQ(CHttpWin::Server(), nullptr);  // the last one deletes it
}

// Made by the module manager's factory, as the add command and a restored
// set-up make them: each module serves under its number among the HTTP
// modules, whatever its name ("Stage" has suffix 0 like "HTTP #1"; "HTTP #2"
// has suffix 1), and its window shows that page.
TEST_F(HttpWin, ModulesFromTheFactoryServeUnderTheirNumberAmongHttpModules) {
  window.reset();
  RegisterModuleKind(CHttpWin::kKind, &CHttpWin::Make);
  {
    CModuleMgr modules(nullptr, &host);
    ASSERT_TRUE(modules.AddInterface(0));
    std::vector<CHttpWin*> made;
    for (const char* name : {"", "Stage", ""}) {
      CModuleWin* module = nullptr;
      ASSERT_GE(modules.AddModule(0, CHttpWin::kKind, name, 0, &module, false), 0);
      made.push_back(dynamic_cast<CHttpWin*>(module));
      ASSERT_NE(made.back(), nullptr);
    }
    EXPECT_EQ(made[2]->ModuleName().View(), "HTTP #2");
    for (size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(made[k]->AddressPane().Text(), "/" + std::to_string(k + 1) + "/");
      EXPECT_EQ(made[k]->PageNumber(), k + 1);
    }
    EXPECT_EQ(Post("fdr=1+20", "/2/.Cmd"), kNoContent);
    EXPECT_EQ(Post("fdr=1+30", "/3/.Cmd"), kNoContent);
    EXPECT_EQ(made[0]->Level(1), 0);
    EXPECT_EQ(made[1]->Level(1), 20);
    EXPECT_EQ(made[2]->Level(1), 30);
    EXPECT_EQ(Request("GET /3/.mon HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 200");

    // Closing the first leaves the server running; the others are now the
    // first and the second, as a restart from this set-up numbers them.
    LMessage(LFrame_Close, made[0], &modules).Send();
    ASSERT_NE(CHttpWin::Server(), nullptr);
    EXPECT_EQ(made[1]->AddressPane().Text(), "/1/");
    EXPECT_EQ(made[2]->AddressPane().Text(), "/2/");
    EXPECT_EQ(Post("fdr=2+40", "/2/.Cmd"), kNoContent);
    EXPECT_EQ(made[2]->Level(2), 40);
    EXPECT_EQ(made[1]->Level(2), 0);
    EXPECT_EQ(Post("fdr=2+40", "/3/.Cmd").substr(0, 12), "HTTP/1.1 404");
    modules.RemoveAllFlows();
  }
  EXPECT_EQ(CHttpWin::Server(), nullptr);
  ClearModuleKindsForTesting();
}

TEST_F(HttpWin, MovingTheWindowStoresItsPlaceAtOnce) {
  window->SetWindowContentRect({40, 60, 340, 150});
  LMessage(LWindow_Place, window->Window(), window.get()).Send();
  EXPECT_EQ(LParamList::GetPlace(Params(), "httplastplace"), (std::array<int32_t, 4>{40, 60, 340, 150}));
  // The next HTTP window opens there, from the settings alone.
  CHttpWin::SavedPlace() = CLRect{};
  CNetDriver second_driver{nullptr, &host};
  std::unique_ptr<CHttpWin> second = Make(second_driver, 2);
  EXPECT_EQ(second->WindowContentRect().left, 40);
  EXPECT_EQ(second->WindowContentRect().top, 60);
  second.reset();
  CHttpWin::SavedPlace() = CLRect{};
}

TEST_F(HttpWin, RemotePageIsTheSharedPageFile) {
  for (const char* path : {"/1/", "/1/index.html", "/1/index.htm", "//1"}) {
    const std::string answer = Request("GET " + std::string(path) + " HTTP/1.1\r\n\r\n");
    EXPECT_NE(answer.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << path;
    EXPECT_NE(answer.find("Content-Type: text/html;\r\n"), std::string::npos) << path;
    EXPECT_NE(answer.find("\".mon\""), std::string::npos) << path;  // the page polls the levels
  }
  // Unserved paths get the built-in page.
  EXPECT_NE(Body(Request("GET /1/other HTTP/1.1\r\n\r\n")).find("Not Found."), std::string::npos);
  EXPECT_EQ(CHttpFileBody::Open("/nonexistent/httpmdl.html"), nullptr);
}

uint32_t g_port = 0;
std::string g_password;
uint32_t g_answer = 1;
uint32_t Runner(CHttpServerDlg& dialog) {
  g_port = dialog.Port();
  g_password = dialog.Password();
  dialog.SetPort(g_port == 0 ? 1 : g_port);
  dialog.SetPassword("pa:ss");
  return g_answer;
}

TEST_F(HttpWin, ServerDialogStoresPortAndPasswordAndCancelStopsTheServer) {
  CHttpWin::SetDialogRunnerForTesting(&Runner);
  g_answer = 1;
  window->RunServerDialog();
  LStr scrambled;
  LParamList::Find(Params(), "pwd", &scrambled);
  EXPECT_EQ(scrambled.View().find("pa"), std::string_view::npos);  // not kept readable
  LStr password;
  EXPECT_TRUE(LParamList::GetScrambled(password, Params(), "pwd", CHttpWin::kPasswordKey));
  EXPECT_EQ(password.View(), "pa:ss");
  // The password now guards the pages; "/" needs none.
  EXPECT_EQ(Request("GET /1/.mon HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 401");
  EXPECT_EQ(Request("GET / HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 302");
  EXPECT_EQ(Request("GET /1/.mon HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYTpzcw==\r\n\r\n").substr(0, 12),
            "HTTP/1.1 200");
  // The dialog shows what is stored.
  window->RunServerDialog();
  EXPECT_EQ(g_password, "pa:ss");

  g_answer = 2;
  window->RunServerDialog();
  EXPECT_FALSE(CHttpWin::Server()->Server().IsListening());
  EXPECT_EQ(LParamList::GetIntOr(Params(), "srvon", -1), 0);
  EXPECT_EQ(window->GetStatus(), CHttpWin::kStatusOff);
}

TEST_F(HttpWin, PortInUseShowsItsStatus) {
  CFormServer other(nullptr, &host);
  ASSERT_EQ(other.Server().Start(0), 0);
  LParamList::SetInt(Params(), nullptr, "port", other.Server().Port());
  EXPECT_EQ(CHttpWin::StartServer(), 3);
  EXPECT_FALSE(CHttpWin::Server()->Server().IsListening());
  EXPECT_EQ(LParamList::GetIntOr(Params(), "srvon", -1), 0);
  EXPECT_EQ(window->GetStatus(), CHttpWin::kStatusOff);
  CHttpWin::SetDialogRunnerForTesting([](CHttpServerDlg&) -> uint32_t { return 1; });
  window->RunServerDialog();
  EXPECT_EQ(window->GetStatus(), CHttpWin::kStatusPortFailed);
}

TEST_F(HttpWin, ServerCommandIsEnabledAndCheckedWhileListeningAndOpensTheDialog) {
  LHandler app_root;
  LMenuBar bar(&app_root);
  auto menu = std::make_unique<LMenu>(&bar, "App");
  LMenuItem* item = menu->AddItem(std::make_unique<LMenuItem>(menu.get(), "HTTP Server…", cHtpServer));
  bar.AddMenu(std::move(menu));
  window->Handle(LMessage(LMenuBar_Ready, &bar, window.get()));
  EXPECT_TRUE(item->IsEnabled());
  EXPECT_TRUE(item->IsChecked());

  CHttpWin::SetDialogRunnerForTesting([](CHttpServerDlg&) -> uint32_t { return 2; });
  window->Handle(LMessage(LMenuItem_Selected, item, window.get()));  // Cancel: the server stops
  EXPECT_FALSE(CHttpWin::Server()->Server().IsListening());
  LMenuBar again(&app_root);
  auto menu_again = std::make_unique<LMenu>(&again, "App");
  LMenuItem* unchecked =
      menu_again->AddItem(std::make_unique<LMenuItem>(menu_again.get(), "HTTP Server…", cHtpServer));
  again.AddMenu(std::move(menu_again));
  window->Handle(LMessage(LMenuBar_Ready, &again, window.get()));
  EXPECT_TRUE(unchecked->IsEnabled());
  EXPECT_FALSE(unchecked->IsChecked());
}

TEST_F(HttpWin, ChunkIsAnEmptyHtpwBeforeTheBase) {
  std::vector<uint8_t> bytes;
  LVectorStrm out(bytes);
  {
    LChunkWriter parent(out, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  ASSERT_GE(bytes.size(), 16u + 8u);
  const std::vector<uint8_t> htpw(bytes.begin() + 8, bytes.begin() + 16);
  EXPECT_EQ(htpw, (std::vector<uint8_t>{'H', 'T', 'P', 'W', 0, 0, 0, 0}));
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "DMUI");
}

}  // namespace

}  // namespace http_win_test
