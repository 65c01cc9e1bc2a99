// The serial controller's window: its menus and what they do, a click on a
// row's grip and RunOp running scenes, the document flows (asking before an
// open replaces changes; a file that is no document changes nothing), the
// keys, the 'SRCT' chunk and the family group, the clipboard between two
// windows, drags and drops of scenes, and the serial port and OSC port
// dialogs.
#include "remote/serctlr/ser_ctlr_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files/file_save.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/mouse_state.h"
#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "platform/headless/drag_drop_headless.h"
#include "platform/input/key_event.h"
#include "platform/headless/file_panel_headless.h"
#include "engine/serial/serial_port.h"
#include "remote/osc/osc_server_dlg.h"
#include "remote/serctlr/ser_port_dlg.h"
#include "remote/serctlr/ser_port_reg.h"
#include "tests/support/chunk_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/serctlr_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The window with its questions, messages and dialogs answered by the test.
class TestSerCtlrWin final : public CSerCtlrWin {
 public:
  using CSerCtlrWin::CSerCtlrWin;

  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }

  std::vector<std::string> messages;
  int asked = 0;
  uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  std::function<uint32_t(LModalDialog&)> dialogs;

 protected:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowFileError() override { messages.emplace_back("file error"); }
  uint32_t RunDialog(LModalDialog& dialog) override { return dialogs ? dialogs(dialog) : 0; }
};

// The windows' owner, which also hands the drop protocol's messages back to
// the drag.
class Owner final : public window_support::WindowOwner {
 public:
  LMessage Handle(const LMessage& in) override {
    if (std::string_view(in.Id()).starts_with("LDrop_")) return LHandler::Handle(in);
    return window_support::WindowOwner::Handle(in);
  }
};

class SerCtlrWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    char pattern[] = "/tmp/quorvane-serctlr-win-XXXXXX";
    folder = mkdtemp(pattern);
    window = Make();
  }
  void TearDown() override {
    window.reset();
    other.reset();
    CSerPortReg::Shared() = CSerPortReg();
    platform::headless::HeadlessFilePanel().Reset();
    fs::remove_all(folder);
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<TestSerCtlrWin> Make() { return std::make_unique<TestSerCtlrWin>(&manager, nullptr, &rig.host, nullptr); }
  void AddScene(CSerCtlrWin& win, const char* name, const char* command) {
    CSerScene scene;
    scene.name = LStr(name);
    scene.command = LStr(command);
    win.Doc().SetScene(static_cast<uint32_t>(win.Doc().InsertNew(win.Doc().Count())), scene);
  }
  // The window's menus after a ready pass.
  LMenuBar& Ready() {
    bar = std::make_unique<LMenuBar>(nullptr, LResKey("SERCTLR"));
    std::unique_ptr<LMenu> file = std::make_unique<LMenu>(nullptr, LResKey("FILE"), nullptr);
    bar->AddMenu(std::move(file));
    std::unique_ptr<LMenu> edit = std::make_unique<LMenu>(nullptr, LResKey("EDIT"), nullptr);
    bar->AddMenu(std::move(edit));
    bar->ResetStates();
    window->Handle(LMessage(LMenuBar_Ready, bar.get(), window.get()));
    return *bar;
  }
  LMenuItem* Item(std::string_view command, std::string_view title = {}) {
    LMenuItem* found = nullptr;
    bar->ForEachItem([&](LMenuItem& item) {
      if (!found && item.HasCommand(command) && (title.empty() || item.Title().View() == title)) found = &item;
    });
    return found;
  }
  void Choose(std::string_view command, std::string_view title = {}) {
    LMenuItem* item = Item(command, title);
    ASSERT_NE(item, nullptr) << command << " " << title;
    window->Handle(LMessage(LMenuItem_Selected, item, window.get()));
  }
  std::string Status() const { return std::string(window->StatusText().View()); }
  std::string Path(const char* name) const { return folder + "/" + name; }
  LStr Location(const char* name) const { return LocationFromPath(Path(name)); }

  serctlr_test::Rig rig;
  Owner manager;
  platform::headless::MemoryClipboard clipboard;
  std::optional<LScrap> scrap{std::in_place, clipboard};
  std::string folder;
  std::unique_ptr<TestSerCtlrWin> window;
  std::unique_ptr<TestSerCtlrWin> other;
  std::unique_ptr<LMenuBar> bar;
};

TEST_F(SerCtlrWin, MenusChooseThePortTheLineEndAndEscapes) {
  serctlr_test::Pty pty;
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Beamer"), LStr(pty.path), 9600};
  Ready();
  std::vector<std::string> ports;
  for (const char* title : {"No Port", "OSC", "Script", "Beamer"}) {
    LMenuItem* item = Item(std::string_view(title) == "No Port" ? "CSerCmd_NoPort" : "CSerCmd_Port", title);
    ASSERT_NE(item, nullptr) << title;
    EXPECT_TRUE(item->IsEnabled()) << title;
  }
  EXPECT_FALSE(Item(LStdCmd_Save)->IsEnabled());  // a clean document
  EXPECT_TRUE(Item(LStdCmd_SaveAs)->IsEnabled());
  EXPECT_TRUE(Item("CSerCmd_NLCR")->IsChecked());

  Choose("CSerCmd_Port", "Beamer");
  EXPECT_EQ(window->Doc().Port().View(), "Beamer");
  EXPECT_EQ(window->Engine().GetStatus(), 1u);
  EXPECT_EQ(Status(), "Output open");
  Ready();
  EXPECT_TRUE(Item("CSerCmd_Port", "Beamer")->IsChecked());
  EXPECT_FALSE(Item("CSerCmd_Port", "OSC")->IsChecked());
  EXPECT_TRUE(Item(LStdCmd_Save)->IsEnabled());  // the port change is a change

  Choose("CSerCmd_NLCRLF");
  EXPECT_EQ(window->Doc().Eol(), kSerEolCrLf);
  EXPECT_EQ(CSerCtlrWin::LastEol(), kSerEolCrLf);
  Choose("cSer_EscSeq");
  EXPECT_TRUE(window->Doc().Escapes());
  Ready();
  EXPECT_TRUE(Item("CSerCmd_NLCRLF")->IsChecked());
  EXPECT_FALSE(Item("CSerCmd_NLCR")->IsChecked());
  EXPECT_TRUE(Item("cSer_EscSeq")->IsChecked());
  other = Make();  // a new window starts with the last line end
  EXPECT_EQ(other->Doc().Eol(), kSerEolCrLf);
  CSerCtlrWin::LastEol() = kSerEolCr;

  Choose("CSerCmd_NoPort");
  EXPECT_EQ(window->Doc().Port().View(), "");
  EXPECT_EQ(window->Engine().GetStatus(), 0u);
  EXPECT_FALSE(window->Engine().Port().IsOpen());
  Choose("CSerCmd_Port", "OSC");
  EXPECT_EQ(window->Engine().GetStatus(), 1u);

  Choose("CAppCmd_Create");
  Choose("CAppCmd_Create");
  EXPECT_EQ(window->Doc().Count(), 2u);
  EXPECT_EQ(window->List().SelectedRow(), 1);
}

TEST_F(SerCtlrWin, AClickOnTheGripAndRunOpRunScenes) {
  serctlr_test::Pty pty;
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Line"), LStr(pty.path), 230400};
  AddScene(*window, "On", "on");
  AddScene(*window, "Off", "off");
  AddScene(*window, "On", "again");
  window->Doc().SetPort("Line");
  CPlomSerCtlrScnList& list = window->List();
  LMouseState mouse;
  const CLRect row = list.CellRect({0, 1});
  const CLPoint origin = list.GlobalToLocal({0, 0});
  const CLPoint inside{row.left + 3 - origin.x, row.top + 5 - origin.y};
  mouse.Update(nullptr, {inside.x, inside.y}, 0);
  list.Handle(LMessage(LMouse_Click, &mouse, &list));
  EXPECT_EQ(list.SelectedRow(), 1);
  EXPECT_EQ(list.Running(), -1);  // it may still become a drag
  list.Handle(LMessage(LMouse_Release, &mouse, &list));
  rig.Advance(CListDragDropHelper::kHoldMs);
  EXPECT_EQ(pty.Expect(4), "off\r");

  window->RunOp("On");
  EXPECT_EQ(list.SelectedRow(), 0);
  rig.Advance(5);
  EXPECT_EQ(pty.Expect(3), "on\r");
  window->RunOp("nobody");
  rig.Advance(5);
  EXPECT_EQ(pty.Quiet(), "");
  EXPECT_EQ(list.Running(), -1);
}

TEST_F(SerCtlrWin, OpeningAsksFirstAndANonDocumentChangesNothing) {
  AddScene(*window, "keep", "x");
  std::ofstream(Path("notes.dsc")) << "not a document";
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest&) {
    return platform::FilePanelAnswer{true, Path("notes.dsc"), 0};
  });
  window->answer = CSaveChangesDialog::kAnswerCancel;
  window->OpenCommand();
  EXPECT_EQ(window->asked, 1);
  EXPECT_TRUE(platform::headless::HeadlessFilePanel().Requests().empty());  // cancelled before the panel

  window->answer = CSaveChangesDialog::kAnswerDontSave;
  window->OpenCommand();
  ASSERT_EQ(window->messages.size(), 1u);
  EXPECT_NE(window->messages[0].find("notes.dsc"), std::string::npos);
  EXPECT_EQ(window->Doc().Count(), 1u);
  EXPECT_TRUE(window->Doc().IsDirty());
  EXPECT_TRUE(window->File().Location().IsEmpty());

  // A real document replaces the scenes and names the window.
  CSerScnDoc saved;
  CSerScene scene;
  scene.name = LStr("From file");
  saved.SetScene(static_cast<uint32_t>(saved.InsertNew(0)), scene);
  {
    LFileSave save(Location("show.dsc"));
    saved.WriteDocFile(save.Stream());
    ASSERT_EQ(save.Commit(), 0u);
  }
  ASSERT_TRUE(window->ReadFile(Location("show.dsc")));
  ASSERT_EQ(window->Doc().Count(), 1u);
  EXPECT_EQ(window->Doc().Scene(0)->name.View(), "From file");
  EXPECT_FALSE(window->Doc().IsDirty());
  EXPECT_EQ(window->DocName().View(), "show.dsc");

  // Save writes the same file, and Save As asks for a new one.
  window->Doc().SetName(0, "Changed");
  EXPECT_TRUE(window->SaveCommand());
  EXPECT_FALSE(window->Doc().IsDirty());
  CSerScnDoc back;
  {
    LBufForkStrm in(Location("show.dsc"), LStrm::kReadOnly);
    ASSERT_TRUE(back.ReadDocFile(in));
  }
  EXPECT_EQ(back.Scene(0)->name.View(), "Changed");
}

TEST_F(SerCtlrWin, CloseAsksOnlyWithChanges) {
  EXPECT_TRUE(window->CanClose());
  EXPECT_EQ(window->asked, 0);
  AddScene(*window, "new", "");
  window->answer = CSaveChangesDialog::kAnswerCancel;
  EXPECT_FALSE(window->CanClose());
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(window->CanClose());
}

TEST_F(SerCtlrWin, StateChunkKeysAndFamilyGroupRoundTrip) {
  AddScene(*window, "A", "a");
  window->Doc().SetPort("OSC");
  window->Engine().SetOscPort(9100);
  window->SetNameRight(200);
  Bytes written;
  LVectorStrm out(written);
  {
    LChunkWriter parent(out, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  const Bytes srct = {'S', 'R', 'C', 'T', 0, 0, 0, 4, 0, 200, 0x23, 0x8C};  // 200, then port 9100
  ASSERT_GT(written.size(), 8 + srct.size());
  EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 8 + static_cast<long>(srct.size())), srct);
  EXPECT_EQ(Bytes(written.begin() + 20, written.begin() + 24), (Bytes{'Z', 'O', 'Z', 'O'}));

  other = Make();
  LVectorStrm in(written);
  {
    LChunkReader parent(in);
    other->ReadChunk(parent);
  }
  EXPECT_EQ(other->Engine().OscPort(), 9100u);
  ASSERT_EQ(other->Doc().Count(), 1u);
  EXPECT_EQ(other->Doc().Scene(0)->name.View(), "A");
  EXPECT_FALSE(other->Doc().IsDirty());
  EXPECT_EQ(other->Engine().GetStatus(), 1u);  // the output opened after reading

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  {
    LPrefNode node(store, "serctlr1");
    window->WriteKeys(node);
    EXPECT_EQ(node.GetInt("pndiv", 0), 200);
    EXPECT_EQ(node.GetInt("oscport", 0), 9100);
    LStr none;
    EXPECT_FALSE(node.GetString("scenefile", none));  // no file: not written
  }
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Matrix"), LStr("ttyUSB3"), 14400};
  CSerCtlrWin::LastEol() = kSerEolLf;
  CSerScnDoc::LastHold() = 0.5f;
  {
    LPrefNode group(store, "serctlr");
    CSerCtlrWin::SaveLastSettings(group);
  }
  CSerPortReg::Shared() = CSerPortReg();
  CSerCtlrWin::LastEol() = kSerEolCr;
  CSerScnDoc::LastHold() = 0.0f;
  {
    LPrefNode group(store, "serctlr");
    CSerCtlrWin::LoadLastSettings(group);
  }
  EXPECT_EQ(CSerCtlrWin::LastEol(), kSerEolLf);
  EXPECT_FLOAT_EQ(CSerScnDoc::LastHold(), 0.5f);
  ASSERT_EQ(CSerPortReg::Shared().Count(), 1u);
  EXPECT_EQ(CSerPortReg::Shared().At(0)->bps, 14400u);
  CSerCtlrWin::LastEol() = kSerEolCr;
  CSerScnDoc::LastHold() = 0.0f;
}

TEST_F(SerCtlrWin, ScenesTravelBetweenWindowsByClipboard) {
  AddScene(*window, "One", "1");
  AddScene(*window, "Two", "2");
  window->List().SelectCell({0, 1});
  window->List().Copy();
  EXPECT_EQ(scrap->Count("SCSN"), 1u);
  EXPECT_EQ(scrap->Count("CSOP"), 1u);
  other = Make();
  AddScene(*other, "First", "");
  EXPECT_EQ(other->List().Paste(), 1u);
  ASSERT_EQ(other->Doc().Count(), 2u);
  EXPECT_EQ(other->Doc().Scene(1)->name.View(), "Two");
  EXPECT_EQ(other->List().SelectedRow(), 1);

  window->List().SelectCell({0, 0});
  window->List().DeleteSelected();
  ASSERT_EQ(window->Doc().Count(), 1u);
  EXPECT_EQ(window->Doc().Scene(0)->name.View(), "Two");

  // What another program put there under the same type, and is no scene.
  scrap->Clear();
  platform::ClipboardContent foreign;
  foreign.entries.emplace_back("application/x-quorvane-SCSN", std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 2, 'x', 'y'});
  clipboard.SetContent(foreign);
  EXPECT_EQ(other->List().Paste(), 0u);
  EXPECT_EQ(other->Doc().Count(), 2u);
}

TEST_F(SerCtlrWin, DragsCarryTheScenesAndDropsInsertOrReplaceWhatIsSent) {
  window->SetBounds({100, 100, 700, 500});
  window->SelectWindow();
  LMouseState mouse;  // Shift is read from it
  AddScene(*window, "One", "1");
  AddScene(*window, "Two", "2");
  window->Doc().SetLink(1, true);
  CPlomSerCtlrScnList& list = window->List();
  list.SelectCell({0, 1});
  // The drag source: the scene item and its cue-sheet operation per row.
  const LHandle<LScrapData> payload = list.CopyPayload();
  ASSERT_TRUE(payload);
  scrap->Put(LHandle<LScrapProvider>(payload.Get()));
  EXPECT_EQ(scrap->Count("SCSN"), 1u);
  EXPECT_EQ(scrap->Count("CSOP"), 1u);
  list.ClearSelection();
  EXPECT_FALSE(list.CopyPayload());

  CSerScene dropped;
  dropped.name = LStr("Dropped");
  dropped.command = LStr("drop");
  dropped.hold = 1.5f;
  dropped.link = false;
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  CSerScnDoc::WriteScene(stream, dropped);
  const Bytes scene_item(buffer.Data(), buffer.Data() + stream.Length());
  const auto drop = [&](const Bytes& item, int32_t y, uint32_t modifiers) {
    platform::ClipboardContent offered;
    offered.entries.emplace_back("application/x-quorvane-SCSN", platform::FrameClipboardItems(
                                                                    std::vector<std::span<const uint8_t>>{item}));
    const platform::MemoryDropData data(offered);
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    EXPECT_NE(listener, nullptr);
    if (!listener) return false;
    const CLPoint origin = list.GlobalToLocal({0, 0});
    const platform::DropEvent event{{20 - origin.x, y - origin.y}, platform::kDragOpCopy, modifiers, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  };
  const int32_t height = list.CellHeight();
  const auto scenes = [&] {
    std::vector<std::string> all;
    for (uint32_t n = 0; n < window->Doc().Count(); ++n) {
      const CSerScene& s = *window->Doc().Scene(n);
      all.push_back(std::string(s.name.View()) + ":" + std::string(s.command.View()) + ":" +
                    std::to_string(static_cast<int>(s.hold * 10)) + (s.link ? "L" : ""));
    }
    return all;
  };
  // Shift onto the second row: it sends the dropped lines and keeps its name and link.
  EXPECT_TRUE(drop(scene_item, height + height / 2, platform::kEventShift));
  EXPECT_EQ(scenes(), (std::vector<std::string>{"One:1:0", "Two:drop:15L"}));
  // At the gap above the second row: a new scene there.
  EXPECT_TRUE(drop(scene_item, height + 1, 0));
  EXPECT_EQ(scenes(), (std::vector<std::string>{"One:1:0", "Dropped:drop:15", "Two:drop:15L"}));
  EXPECT_EQ(list.SelectedRow(), 1);
  // What is no scene changes nothing.
  EXPECT_FALSE(drop(Bytes{0, 0, 0, 1, 'x'}, 1, 0));
  EXPECT_EQ(window->Doc().Count(), 3u);
  platform::headless::SystemHeadlessDragDrop().Reset();
}

TEST_F(SerCtlrWin, PortDialogEditsTheRegistryAndTheWindowsFollow) {
  serctlr_test::Pty pty;
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Line"), LStr(pty.path), 14400};
  window->Doc().SetPort("Line");
  ASSERT_EQ(window->Engine().GetStatus(), 1u);
  window->dialogs = [](LModalDialog& dialog) -> uint32_t {
    auto& ports = dynamic_cast<CSerPortDlg&>(dialog);
    // A speed no item shows selects the first but is kept.
    auto* cell = static_cast<CSerPortCell*>(ports.List().PrepareCellAt({0, 0}));
    EXPECT_EQ(cell->Speed().GetSelection(), 0);
    EXPECT_EQ(cell->Device().GetSelection(), 0);  // a device the list lacks
    EXPECT_EQ(ports.Registry().At(0)->bps, 14400u);
    EXPECT_FALSE(ports.RemoveButton().IsEnabled());
    ports.Add();
    EXPECT_EQ(ports.Registry().Count(), 2u);
    EXPECT_EQ(ports.Registry().At(1)->bps, 9600u);
    EXPECT_TRUE(ports.RemoveButton().IsEnabled());
    ports.List().SelectCell({0, 0});
    ports.List().AddToSelection({0, 1});
    ports.Remove();
    EXPECT_EQ(ports.Registry().Count(), 0u);
    return LModalDialog::kResultDefault;
  };
  Ready();
  Choose("CSerCmd_PortSet");
  EXPECT_EQ(CSerPortReg::Shared().Count(), 0u);
  EXPECT_EQ(window->Engine().GetStatus(), 2u);

  // Cancel changes nothing.
  CSerPortReg::Shared().Add();
  window->dialogs = [](LModalDialog& dialog) -> uint32_t {
    dynamic_cast<CSerPortDlg&>(dialog).Add();
    return 0;
  };
  Choose("CSerCmd_PortSet");
  EXPECT_EQ(CSerPortReg::Shared().Count(), 1u);
}

TEST_F(SerCtlrWin, OscPortDialogClampsAndSetsThePort) {
  struct Case {
    float typed;
    uint32_t port;
  };
  for (const Case c : {Case{9100.0f, 9100}, Case{80.0f, 1024}, Case{70000.0f, 65535}}) {
    window->dialogs = [&](LModalDialog& dialog) -> uint32_t {
      auto& osc = dynamic_cast<COscServerDlg&>(dialog);
      osc.PortField().SetValueRaw(c.typed);
      return LModalDialog::kResultDefault;
    };
    Ready();
    Choose("CSerCmd_OscSet");
    EXPECT_EQ(window->Engine().OscPort(), c.port) << c.typed;
  }
}

}  // namespace
