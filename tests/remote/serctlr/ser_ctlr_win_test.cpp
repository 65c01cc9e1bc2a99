// The serial controller's window: its menus and what they do, a click on a
// row's grip and RunOp running scenes, the document flows (asking before an
// open replaces changes; a file that is no document changes nothing), the
// keys, the 'SRCT' chunk and the family group, the clipboard between two
// windows, drags and drops of scenes, undo steps, the column divider, and
// the serial port (its device pop-up on socat's ptys) and OSC port dialogs.
#include "remote/serctlr/ser_ctlr_win.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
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

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace ser_ctlr_win_test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The window with its questions, messages and dialogs answered by the test.
class TestSerCtlrWin final : public CSerCtlrWin {
 public:
  using CSerCtlrWin::CSerCtlrWin;

  // Counts the questions and returns the answer the test has set. Until a test sets one the answer
  // is Cancel, so a window with changes refuses to close or open.
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }

  // Plain messages and file errors land in this one list, so a count of its entries covers both
  // kinds.
  std::vector<std::string> messages;
  int asked = 0;
  uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  // Plays the user inside a modal dialog: it gets the dialog that would have run and returns its
  // result. With no function set RunDialog returns 0, the same result the port dialog test uses
  // for Cancel.
  std::function<uint32_t(LModalDialog&)> dialogs;

 protected:
  void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
  void ShowFileError(std::string_view text) override { messages.emplace_back(text); }
  uint32_t RunDialog(LModalDialog& dialog) override { return dialogs ? dialogs(dialog) : 0; }
};

// The windows' owner, which also hands the drop protocol's messages back to
// the drag.
class Owner final : public window_support::WindowOwner {
 public:
  explicit Owner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    // A pane that asks for the capture gets it at once, and the fixture's Mouse() then routes
    // moves and releases to that pane. The request still goes on to the base owner below.
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    // Drop messages skip WindowOwner::Handle and take the plain LHandler path; the prefix test
    // catches the whole family, whatever follows "LDrop_".
    if (std::string_view(in.Id()).starts_with("LDrop_")) return LHandler::Handle(in);
    return window_support::WindowOwner::Handle(in);
  }

 private:
  LMouseState& m_mouse;
};

// Gives each test a window of its own, a scripted host and an in-memory clipboard. The port
// registry, the file panel and the drag-and-drop service are shared by the process, so TearDown
// resets them. LastEol() and LastHold() are shared too but are not reset here: a test that changes
// them must put them back itself.
class SerCtlrWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. The result points into it, and folder takes its own copy.
    char pattern[] = "/tmp/quorvane-serctlr-win-XXXXXX";
    folder = mkdtemp(pattern);
    window = Make();
  }
  void TearDown() override {
    // The windows go before the registry is emptied and the folder removed, so no open window is
    // left to see either change.
    window.reset();
    other.reset();
    CSerPortReg::Shared() = CSerPortReg();
    platform::headless::HeadlessFilePanel().Reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    fs::remove_all(folder);
    window_support::WindowTest::TearDown();
  }
  std::unique_ptr<TestSerCtlrWin> Make() {
    auto made = std::make_unique<TestSerCtlrWin>(&manager, nullptr, &rig.host, nullptr);
    made->SetBounds({100, 100, 700, 500});
    made->SelectWindow();
    return made;
  }
  // Appends by inserting an empty scene at the end and filling it at the index InsertNew returns.
  // It works on the document directly, past the list: the document becomes dirty, but no undo step
  // is left, which the undo test counts on.
  void AddScene(CSerCtlrWin& win, const char* name, const char* command) {
    CSerScene scene;
    scene.name = LStr(name);
    scene.command = LStr(command);
    win.Doc().SetScene(static_cast<uint32_t>(win.Doc().InsertNew(win.Doc().Count())), scene);
  }
  // The window's menus after a ready pass.
  LMenuBar& Ready() {
    // Builds a new bar on every call, so item pointers from an earlier call are dead afterwards.
    // The states are reset first, and then the window gets the ready message and sets them for its
    // present document.
    bar = std::make_unique<LMenuBar>(nullptr, LResKey("SERCTLR"));
    std::unique_ptr<LMenu> file = std::make_unique<LMenu>(nullptr, LResKey("FILE"), nullptr);
    bar->AddMenu(std::move(file));
    std::unique_ptr<LMenu> edit = std::make_unique<LMenu>(nullptr, LResKey("EDIT"), nullptr);
    bar->AddMenu(std::move(edit));
    bar->ResetStates();
    window->Handle(LMessage(LMenuBar_Ready, bar.get(), window.get()));
    return *bar;
  }
  // Returns the first item with the command, or null. The ports share one command, so a port has
  // to be picked by its title too; an empty title accepts whichever item comes first.
  LMenuItem* Item(std::string_view command, std::string_view title = {}) {
    LMenuItem* found = nullptr;
    bar->ForEachItem([&](LMenuItem& item) {
      if (!found && item.HasCommand(command) && (title.empty() || item.Title().View() == title)) found = &item;
    });
    return found;
  }
  // Sends the selection straight to the window, using the bar of the last Ready(), which must have
  // been called before. It builds no new bar, so tests call Ready() again before they look at
  // check marks. A missing item ends this helper, not the calling test.
  void Choose(std::string_view command, std::string_view title = {}) {
    LMenuItem* item = Item(command, title);
    ASSERT_NE(item, nullptr) << command << " " << title;
    window->Handle(LMessage(LMenuItem_Selected, item, window.get()));
  }
  std::string Status() const { return std::string(window->StatusText().View()); }
  // Each scene as "name:command:tenths of hold", "L" when linked.
  std::vector<std::string> Summary() const {
    std::vector<std::string> all;
    for (uint32_t n = 0; n < window->Doc().Count(); ++n) {
      const CSerScene& s = *window->Doc().Scene(n);
      // Hold is a float, so it is compared as rounded tenths: 1.5 gives 15, and a linked scene
      // "Two" sending "drop" reads "Two:drop:15L".
      all.push_back(std::string(s.name.View()) + ":" + std::string(s.command.View()) + ":" +
                    std::to_string(static_cast<int>(std::lround(s.hold * 10))) + (s.link ? "L" : ""));
    }
    return all;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (uint32_t n = 0; n < window->Doc().Count(); ++n) names.emplace_back(window->Doc().Scene(n)->name.View());
    return names;
  }
  // Uses the document's own writer, so the bytes have the form the list expects of a dragged or
  // pasted scene. The length comes from the stream, as the buffer's storage need not end where the
  // data does.
  static Bytes SceneItem(const char* name, const char* command, float hold) {
    CSerScene scene;
    scene.name = LStr(name);
    scene.command = LStr(command);
    scene.hold = hold;
    LGrowBuffer<uint8_t> buffer;
    LMemStrm stream(buffer);
    CSerScnDoc::WriteScene(stream, scene);
    return Bytes(buffer.Data(), buffer.Data() + stream.Length());
  }
  // Global points of the list: `x` into row `row`, and the gap above it.
  LMousePoint AtRow(int32_t row, int32_t x = 40) {
    // The global zero point in local coordinates is the list's origin negated, so subtracting it
    // moves a local point to global. With the list at x 100 this gives -100, and a local x of 40
    // becomes 140. The y is the middle of the row.
    const CLPoint origin = window->List().GlobalToLocal({0, 0});
    const int32_t height = window->List().CellHeight();
    return {x - origin.x, row * height + height / 2 - origin.y};
  }
  // One pixel below the row's top edge, near enough to mean the gap and not the row. The row count
  // itself is a valid argument: with three rows, AtGap(3) is the end of the list.
  LMousePoint AtGap(int32_t row) {
    const CLPoint origin = window->List().GlobalToLocal({0, 0});
    return {40 - origin.x, row * window->List().CellHeight() + 1 - origin.y};
  }
  // A drag from another program (copy only) of one 'SCSN' item dropped at
  // `where`; true when the list took it.
  bool Drop(const Bytes& item, LMousePoint where, uint32_t modifiers = 0) {
    platform::ClipboardContent offered;
    offered.entries.emplace_back("application/x-quorvane-SCSN",
                                 platform::FrameClipboardItems(std::vector<std::span<const uint8_t>>{item}));
    const platform::MemoryDropData data(offered);
    // The drop target is looked up by native window, so the events take the way a real drop would,
    // through enter, move and drop in that order. The event holds pointers to locals and is good
    // only during these calls.
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    EXPECT_NE(listener, nullptr);
    if (!listener) return false;
    const platform::DropEvent event{{where.x, where.y}, platform::kDragOpCopy, modifiers, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event);
  }
  void Mouse(LEventId id, LMousePoint where) {
    // The position is set before the message goes out, since the receiver gets this same mouse
    // object. A click goes to the list in any case; moves and releases go to the pane that has the
    // capture, if there is one.
    mouse.Update(nullptr, where, 0);
    LHandler* receiver = mouse.Capture() && !StrEqual(id, LMouse_Click) ? mouse.Capture() : &window->List();
    LMessage(id, &mouse, receiver).Send();
    // The capture is dropped only after the release has been sent, so the pane that held it still
    // sees the end of its gesture.
    if (StrEqual(id, LMouse_Release)) mouse.SetCapture(nullptr);
  }
  std::string Path(const char* name) const { return folder + "/" + name; }
  LStr Location(const char* name) const { return LocationFromPath(Path(name)); }

  // The order of these members matters: the owner refers to the mouse, the scrap is built over the
  // clipboard, and the windows use the rig and the owner. Declared later, the windows are
  // destroyed earlier.
  serctlr_test::Rig rig;
  LMouseState mouse;  // Shift is read from it
  Owner manager{mouse};
  platform::headless::MemoryClipboard clipboard;
  std::optional<LScrap> scrap{std::in_place, clipboard};
  std::string folder;
  std::unique_ptr<TestSerCtlrWin> window;
  std::unique_ptr<TestSerCtlrWin> other;
  std::unique_ptr<LMenuBar> bar;
};

// Follows a port from the registry through the menu to the document, the engine and the status
// line. Each menu check comes after a new Ready(), because the check marks belong to the bar built
// at that time.
TEST_F(SerCtlrWin, MenusChooseThePortTheLineEndAndEscapes) {
  serctlr_test::Pty pty;
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Beamer"), LStr(pty.path), 9600};
  Ready();
  std::vector<std::string> ports;
  for (const char* title : {"No Port", "OSC", "Script", "Beamer"}) {
    // "No Port" has a command of its own, while OSC, Script and the registry's entries share one
    // and differ by title.
    LMenuItem* item = Item(std::string_view(title) == "No Port" ? "CSerCmd_NoPort" : "CSerCmd_Port", title);
    ASSERT_NE(item, nullptr) << title;
    EXPECT_TRUE(item->IsEnabled()) << title;
  }
  EXPECT_FALSE(Item(LStdCmd_Save)->IsEnabled());  // a clean document
  EXPECT_TRUE(Item(LStdCmd_SaveAs)->IsEnabled());
  // Holds because LastEol() is CR when the window is made. A test that left another value behind
  // would make this one fail.
  EXPECT_TRUE(Item("CSerCmd_NLCR")->IsChecked());
  EXPECT_TRUE(Item("CSerCmd_NoPort")->IsChecked());  // a new document has no port

  Choose("CSerCmd_Port", "Beamer");
  EXPECT_EQ(window->Doc().Port().View(), "Beamer");
  // Status 1 goes with an open output and 0 with no port. A port name the registry does not have
  // gives 2, as the port dialog test shows.
  EXPECT_EQ(window->Engine().GetStatus(), 1u);
  EXPECT_EQ(Status(), "Output open");
  Ready();
  EXPECT_TRUE(Item("CSerCmd_Port", "Beamer")->IsChecked());
  EXPECT_FALSE(Item("CSerCmd_Port", "OSC")->IsChecked());
  EXPECT_FALSE(Item("CSerCmd_NoPort")->IsChecked());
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
  // The last line end outlives the fixture. Left at CR LF, it would change the line end of windows
  // in later tests, which expect a bare CR after each command.
  CSerCtlrWin::LastEol() = kSerEolCr;

  Choose("CSerCmd_NoPort");
  EXPECT_EQ(window->Doc().Port().View(), "");
  EXPECT_EQ(window->Engine().GetStatus(), 0u);
  EXPECT_FALSE(window->Engine().Port().IsOpen());
  Ready();
  EXPECT_TRUE(Item("CSerCmd_NoPort")->IsChecked());
  EXPECT_FALSE(Item("CSerCmd_Port", "Beamer")->IsChecked());
  // OSC needs no registry entry and no device, so choosing it opens the output straight away.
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
  // A second "On" with another command: RunOp goes by name and must take the first match, so "on"
  // and not "again" is expected further down.
  AddScene(*window, "On", "again");
  window->Doc().SetPort("Line");
  CPlomSerCtlrScnList& list = window->List();
  // Past the grip a click belongs to the row's fields and runs nothing.
  Mouse(LMouse_Click, AtRow(0, CPlomSerCtlrScnList::kGripWidth + 20));
  Mouse(LMouse_Release, AtRow(0, CPlomSerCtlrScnList::kGripWidth + 20));
  // Lets the hold time pass before listening, so that a run that was merely delayed would show up
  // too.
  rig.Advance(CListDragDropHelper::kHoldMs);
  EXPECT_EQ(pty.Quiet(), "");
  // An x of 3 lies on the grip. The press selects the row at once, but the scene runs only after a
  // release without a drag.
  Mouse(LMouse_Click, AtRow(1, 3));
  EXPECT_EQ(list.SelectedRow(), 1);
  EXPECT_EQ(list.Running(), -1);  // it may still become a drag
  Mouse(LMouse_Release, AtRow(1, 3));
  rig.Advance(CListDragDropHelper::kHoldMs);
  // Three letters and the CR line end make the four bytes waited for.
  EXPECT_EQ(pty.Expect(4), "off\r");

  window->RunOp("On");
  EXPECT_EQ(list.SelectedRow(), 0);
  // The engine sends as the rig's clock moves on, so time has to be advanced before the pty is
  // read.
  rig.Advance(5);
  EXPECT_EQ(pty.Expect(3), "on\r");
  // An unknown name is ignored: nothing is sent and no row is running.
  window->RunOp("nobody");
  rig.Advance(5);
  EXPECT_EQ(pty.Quiet(), "");
  EXPECT_EQ(list.Running(), -1);
}

TEST_F(SerCtlrWin, OpeningAsksFirstAndANonDocumentChangesNothing) {
  AddScene(*window, "keep", "x");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the window opens it.
  std::ofstream(Path("notes.dsc")) << "not a document";
  // Picks the same file whenever the panel is shown. The first OpenCommand must not get this far,
  // which the empty request list proves.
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
  // The changes must still count as unsaved after the failed open. Otherwise the next close would
  // drop the scene without a question.
  EXPECT_TRUE(window->Doc().IsDirty());
  EXPECT_TRUE(window->DocFile().IsEmpty());

  // A real document replaces the scenes and names the window.
  CSerScnDoc saved;
  CSerScene scene;
  scene.name = LStr("From file");
  saved.SetScene(static_cast<uint32_t>(saved.InsertNew(0)), scene);
  {
    // The block ends the save, committed and checked, before the window reads the same path.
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
    // Reads the saved file into a separate document, so the check is on what reached the disk and
    // not on the window's memory.
    LBufForkStrm in(Location("show.dsc"), LStrm::kReadOnly);
    ASSERT_TRUE(back.ReadDocFile(in));
  }
  EXPECT_EQ(back.Scene(0)->name.View(), "Changed");
}

TEST_F(SerCtlrWin, CloseAsksOnlyWithChanges) {
  EXPECT_TRUE(window->CanClose());
  EXPECT_EQ(window->asked, 0);
  // Adding a scene is enough to make the document dirty. From here CanClose asks: Cancel keeps the
  // window open, and Don't Save lets it go with the changes unsaved.
  AddScene(*window, "new", "");
  window->answer = CSaveChangesDialog::kAnswerCancel;
  EXPECT_FALSE(window->CanClose());
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  EXPECT_TRUE(window->CanClose());
}

// Takes the window's state through its two stores, the chunk and the preference keys, and the
// shared settings through the family group. Each is written to memory and read back from there.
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
  // A big-endian header of id and length, then two 16-bit values: 0x23 * 256 + 0x8C = 8960 + 140 =
  // 9100.
  const Bytes srct = {'S', 'R', 'C', 'T', 0, 0, 0, 4, 0, 200, 0x23, 0x8C};  // 200, then port 9100
  ASSERT_GT(written.size(), 8 + srct.size());
  // The parent's id and length take the first 8 bytes. The 'SRCT' chunk is 8 + 4 = 12 bytes long,
  // so the chunk that follows it starts at 20.
  EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 8 + static_cast<long>(srct.size())), srct);
  EXPECT_EQ(Bytes(written.begin() + 20, written.begin() + 24), (Bytes{'Z', 'O', 'Z', 'O'}));

  // The receiving window gets a scene and an undo step of its own first, so that reading has
  // something to replace and something to forget.
  other = Make();
  AddScene(*other, "Gone", "");
  other->List().SelectCell({0, 0});
  other->List().DeleteSelected();
  LVectorStrm in(written);
  {
    LChunkReader parent(in);
    other->ReadChunk(parent);
  }
  EXPECT_FALSE(other->UndoQueue().Buffer().CanUndo());  // steps of the scenes replaced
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
    // The block ends this node before the same group is opened again for loading.
    LPrefNode group(store, "serctlr");
    CSerCtlrWin::SaveLastSettings(group);
  }
  CSerPortReg::Shared() = CSerPortReg();
  // The shared values are put back to others between saving and loading. Without that the checks
  // below would pass even if nothing had been read.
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
  // The fixture does not restore these two, so the test does.
  CSerCtlrWin::LastEol() = kSerEolCr;
  CSerScnDoc::LastHold() = 0.0f;
}

TEST_F(SerCtlrWin, ScenesTravelBetweenWindowsByClipboard) {
  AddScene(*window, "One", "1");
  AddScene(*window, "Two", "2");
  // A cell is given as column, then row: this is the second scene.
  window->List().SelectCell({0, 1});
  window->List().Copy();
  // One copied row gives one item of each type, the scene itself and its cue-sheet operation.
  EXPECT_EQ(scrap->Count("SCSN"), 1u);
  EXPECT_EQ(scrap->Count("CSOP"), 1u);
  other = Make();
  AddScene(*other, "First", "");
  // Nothing is selected in the other window, so the scene goes to the end. Paste returns how many
  // scenes it added, and the new row becomes the selected one.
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
  // Set on the clipboard beneath the scrap, as another program would do it. Paste must find the
  // type, fail to read a scene from it and add nothing.
  clipboard.SetContent(foreign);
  EXPECT_EQ(other->List().Paste(), 0u);
  EXPECT_EQ(other->Doc().Count(), 2u);
}

TEST_F(SerCtlrWin, DragsCarryTheScenesAndDropsInsertOrReplaceWhatIsSent) {
  AddScene(*window, "One", "1");
  AddScene(*window, "Two", "2");
  // The link is set so that the Shift-drop below can show that it survives.
  window->Doc().SetLink(1, true);
  CPlomSerCtlrScnList& list = window->List();
  list.SelectCell({0, 1});
  // The drag source: the scene item and its cue-sheet operation per row.
  const LHandle<LScrapData> payload = list.CopyPayload();
  ASSERT_TRUE(payload);
  // Puts the payload of a drag on the scrap so that its types can be counted the same way as those
  // of a copy.
  scrap->Put(LHandle<LScrapProvider>(payload.Get()));
  EXPECT_EQ(scrap->Count("SCSN"), 1u);
  EXPECT_EQ(scrap->Count("CSOP"), 1u);
  list.ClearSelection();
  // With no row selected there is nothing to carry, and the payload is null.
  EXPECT_FALSE(list.CopyPayload());

  const Bytes dropped = SceneItem("Dropped", "drop", 1.5f);
  // Shift onto the second row: it sends the dropped lines and keeps its name and link.
  EXPECT_TRUE(Drop(dropped, AtRow(1), platform::kEventShift));
  EXPECT_EQ(Summary(), (std::vector<std::string>{"One:1:0", "Two:drop:15L"}));
  // At the gap above the second row: a new scene there.
  EXPECT_TRUE(Drop(dropped, AtGap(1)));
  EXPECT_EQ(Summary(), (std::vector<std::string>{"One:1:0", "Dropped:drop:15", "Two:drop:15L"}));
  EXPECT_EQ(list.SelectedRow(), 1);
  // What is no scene changes nothing.
  EXPECT_FALSE(Drop(Bytes{0, 0, 0, 1, 'x'}, AtGap(0)));
  EXPECT_EQ(window->Doc().Count(), 3u);
}

TEST_F(SerCtlrWin, ARowDraggedFromItsGripMovesAndItsOwnPlaceChangesNothing) {
  for (const char* name : {"A", "B", "C", "D"}) AddScene(*window, name, "");
  // The hook below holds this by reference and reads it during the drag, so it has to be set
  // before each call of drag_row.
  LMousePoint drop_at = AtGap(1);
  int drags = 0;
  // Stands in for the desktop's drag loop: it hands the dragged content back to the same window at
  // drop_at and reports a move if the list took it.
  platform::headless::SystemHeadlessDragDrop().SetHook([&](const auto& drag) -> uint32_t {
    ++drags;
    platform::DropListener* listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*window->Window()->Native());
    const platform::MemoryDropData data(drag.content.data);
    const platform::DropEvent event{{drop_at.x, drop_at.y}, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    return listener->OnDrop(event) ? platform::kDragOpMove : platform::kDragOpNone;
  });
  const auto drag_row = [&](int32_t row) {
    const LMousePoint press = AtRow(row, 3);
    Mouse(LMouse_Click, press);
    // Holding the grip past the hold time arms the drag, and the short move after it starts it.
    // Without the wait the press would count as a click and run the scene.
    rig.Advance(CListDragDropHelper::kHoldMs + 5);
    ASSERT_NE(window->List().DragHelper().Request(), nullptr);
    Mouse(LMouse_Move, {press.x, press.y + 5});
    Mouse(LMouse_Release, {press.x, press.y + 5});
  };
  // D leaves row 3 for the gap above row 1 and pushes B and C down by one.
  drag_row(3);
  EXPECT_EQ(drags, 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D", "B", "C"}));
  EXPECT_EQ(window->List().SelectedRow(), 1);
  EXPECT_EQ(window->List().Running(), -1);  // a drag runs nothing

  drop_at = AtGap(2);  // just after itself
  drag_row(1);
  drop_at = AtGap(1);  // just before itself
  // Row 1 touches two gaps, 1 above and 2 below. A drop at either leaves the order as it is.
  drag_row(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D", "B", "C"}));

  // Downwards it lands above the row it was dropped over; undo puts it back.
  drop_at = AtGap(3);
  // The gap is counted with the dragged row still in place. Once A has left row 0 the others move
  // up, so gap 3 becomes row 3 - 1 = 2.
  drag_row(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"D", "B", "A", "C"}));
  EXPECT_EQ(window->List().SelectedRow(), 2);
  window->UndoQueue().Replay(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "D", "B", "C"}));
  // The second undo already reaches the order before the first drag, so the two drops onto the
  // row's own place left no steps between.
  window->UndoQueue().Replay(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C", "D"}));
  window->UndoQueue().Replay(true);
  window->UndoQueue().Replay(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"D", "B", "A", "C"}));
}

// Runs each action on a new window with three scenes and compares the list before, after, after
// undo and after redo.
TEST_F(SerCtlrWin, EachEditPasteDropDeleteAndNewSceneIsOneUndoStep) {
  const Bytes dropped = SceneItem("Dropped", "drop", 1.5f);
  const struct {
    const char* what;
    const char* step;  // the Undo item's name
    std::function<void(CPlomSerCtlrScnList&)> act;
    std::vector<std::string> after;
  } cases[] = {
      {"name typed twice", "Name Change",
       [&](CPlomSerCtlrScnList& list) {
         CCellListPane::CellRef ref(list, {0, 1}, false);
         auto& cell = static_cast<CSerCtlrCell&>(*ref.Frame());
         for (const char* typed : {"Tw", "Twx"}) {
           cell.Name().SetText(typed);
           // The list learns of an edit through this message, sent here by hand with the field as
           // its origin.
           LMessage(LEditText_Change, &cell.Name(), &list).Send();
         }
         // The link is changed in the same cell right after the name. It joins the open step,
         // which keeps the name "Name Change", so a single undo takes back both.
         cell.Link().SetChecked(true);
         LMessage(LStdCheck_Change, &cell.Link(), &list).Send();
       },
       {"One:1:0", "Twx:2:0L", "Three:3:0"}},
      {"paste", "Paste",
       [&](CPlomSerCtlrScnList& list) {
         list.SelectCell({0, 0});
         list.Copy();
         list.SelectCell({0, 2});
         // Paste inserts above the selected row: with row 2 selected, the copy of "One" becomes
         // row 2 and "Three" moves to row 3. A new scene goes below the selected row instead.
         list.Paste();
       },
       {"One:1:0", "Two:2:0", "One:1:0", "Three:3:0"}},
      {"cut", "Cut",
       [&](CPlomSerCtlrScnList& list) {
         list.SelectCell({0, 1});
         Ready();
         list.Handle(LMessage(LMenuItem_Selected, Item(LStdCmd_Cut), &list));
       },
       {"One:1:0", "Three:3:0"}},
      {"delete", "Delete",
       [&](CPlomSerCtlrScnList& list) {
         list.SelectCell({0, 0});
         // Two rows that do not touch go in one step, and undo must bring both back to their old
         // places.
         list.AddToSelection({0, 2});
         list.DeleteSelected();
       },
       {"Two:2:0"}},
      {"new scene", "New Scene",
       [&](CPlomSerCtlrScnList& list) {
         list.SelectCell({0, 0});
         list.NewScene();
       },
       {"One:1:0", "::0", "Two:2:0", "Three:3:0"}},
      {"drop at a gap", "Drop", [&](CPlomSerCtlrScnList&) { Drop(dropped, AtGap(3)); },
       {"One:1:0", "Two:2:0", "Three:3:0", "Dropped:drop:15"}},
      {"Shift-drop", "Drop", [&](CPlomSerCtlrScnList&) { Drop(dropped, AtRow(0), platform::kEventShift); },
       {"One:drop:15", "Two:2:0", "Three:3:0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The actions reach the list through the fixture's window, by Drop() and Ready() too, so that
    // member itself is replaced. The new window starts with an empty undo history.
    window.reset();
    window = Make();
    AddScene(*window, "One", "1");
    AddScene(*window, "Two", "2");
    AddScene(*window, "Three", "3");
    const std::vector<std::string> before = Summary();
    c.act(window->List());
    EXPECT_EQ(Summary(), c.after);
    CUndoBuffer& undo = window->UndoQueue().Buffer();
    ASSERT_TRUE(undo.CanUndo());
    EXPECT_EQ(undo.NextName(false).View(), c.step);
    EXPECT_TRUE(window->UndoQueue().Replay(false));
    EXPECT_EQ(Summary(), before);
    // Nothing is left to undo: the whole action was one step, and the scenes added beforehand made
    // none.
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_TRUE(window->UndoQueue().Replay(true));
    EXPECT_EQ(Summary(), c.after);
  }
}

TEST_F(SerCtlrWin, OpeningADocumentForgetsTheUndoSteps) {
  AddScene(*window, "One", "1");
  window->List().SelectCell({0, 0});
  // Leaves one undo step and no scenes. The file written below is thus an empty document, which
  // must still read as a valid one.
  window->List().DeleteSelected();
  ASSERT_TRUE(window->UndoQueue().Buffer().CanUndo());
  {
    LFileSave save(Location("saved.dsc"));
    window->Doc().WriteDocFile(save.Stream());
    ASSERT_EQ(save.Commit(), 0);
  }
  ASSERT_TRUE(window->ReadFile(Location("saved.dsc")));
  EXPECT_FALSE(window->UndoQueue().Buffer().CanUndo());
}

TEST_F(SerCtlrWin, TheDividerBandIsTheNameColumnsRightEdge) {
  AddScene(*window, "One", "1");
  CPaneDivider& divider = window->Divider();
  EXPECT_EQ(divider.GetSplitPos(0), window->NameRight());
  divider.SetSplitPos(0, 230);
  // Moving the split does not tell the window by itself here, so the change message is sent by
  // hand. The window then passes the new edge on to the list and its cells.
  window->Handle(LMessage(CPaneDivider_Change, &divider, window.get()));
  EXPECT_EQ(window->NameRight(), 230);
  EXPECT_EQ(window->List().NameRight(), 230);
  CCellListPane::CellRef ref(window->List(), {0, 0}, false);
  auto& cell = static_cast<CSerCtlrCell&>(*ref.Frame());
  EXPECT_EQ(cell.Name().Frame().right, 230);
  // A restored width moves the band; off the band the list takes the clicks.
  window->SetNameRight(180);
  EXPECT_EQ(divider.GetSplitPos(0), 180);
  const CLRect over = divider.Frame();
  // The divider's frame covers more than its band, yet it may claim only points close to the
  // split. With the split at 180, x 182 hits it and x 60 does not.
  EXPECT_EQ(divider.HitTest({over.left + 60, over.top + 5}), nullptr);
  EXPECT_EQ(divider.HitTest({over.left + 182, over.top + 5}), static_cast<LPane*>(&divider));
}

TEST_F(SerCtlrWin, TheStatusLineIsDrawnBelowTheListForEachPort) {
  platform::headless::HeadlessWindow& native = window_support::Headless(*window);
  const platform::Rect content = native.ContentRect();
  const int32_t width = content.right - content.left;
  const int32_t height = content.bottom - content.top;
  struct Case {
    const char* port;  // empty: No Port
    const char* status;
  };
  // This entry has a name but no device, which gives the same status text as a name the registry
  // lacks.
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Nowhere"), LStr(), 9600};
  const Case cases[] = {
      {"OSC", "Output open"}, {"", "No output"}, {"Nowhere", "No serial port of that name, or it has no device"}};
  for (const Case& c : cases) {
    Ready();
    if (*c.port == 0) {
      Choose("CSerCmd_NoPort");
    } else {
      Choose("CSerCmd_Port", c.port);
    }
    ASSERT_EQ(Status(), c.status);
    // Clears the recorded calls and then redraws the whole content, so that text drawn for an
    // earlier port cannot count for this one.
    native.Surface().ClearCalls();
    native.InvalRect({0, 0, width, height});
    native.UpdateNow();
    bool drawn = false;
    for (const platform::headless::DrawCall& call : native.Surface().Calls()) {
      if (call.kind != platform::headless::DrawCall::Kind::kText || call.text != c.status) continue;
      drawn = true;
      EXPECT_GT(call.rect.bottom - call.rect.top, 0) << c.status;
      EXPECT_GE(call.rect.top, window->List().Frame().bottom) << c.status;  // below the scenes
      EXPECT_LE(call.rect.bottom, height) << c.status;
    }
    // Without this flag the case would pass when the text was not drawn at all, since the checks
    // in the loop would not run.
    EXPECT_TRUE(drawn) << c.status;
  }
}

// The dialog edits a registry of its own. An accepted result carries it over to the shared one,
// and the window then looks its port up again; any other result drops the edits.
TEST_F(SerCtlrWin, PortDialogEditsTheRegistryAndTheWindowsFollow) {
  serctlr_test::Pty pty;
  CSerPortReg::Shared().Add();
  *CSerPortReg::Shared().At(0) = CSerPortEntry{LStr("Line"), LStr(pty.path), 14400};
  window->Doc().SetPort("Line");
  ASSERT_EQ(window->Engine().GetStatus(), 1u);
  window->dialogs = [](LModalDialog& dialog) -> uint32_t {
    // Casting to a reference throws if the window ran another dialog, so a wrong menu command
    // cannot go unnoticed.
    auto& ports = dynamic_cast<CSerPortDlg&>(dialog);
    // A speed no item shows selects the first but is kept.
    auto* cell = static_cast<CSerPortCell*>(ports.List().PrepareCellAt({0, 0}));
    EXPECT_EQ(cell->Speed().GetSelection(), 0);
    EXPECT_EQ(cell->Device().GetSelection(), 0);  // a device the list lacks
    EXPECT_EQ(ports.Registry().At(0)->bps, 14400u);
    // Remove needs a selected row. Add selects the row it makes, which is why the button is
    // enabled afterwards.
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
  // The document still names "Line", which the registry no longer has, so the output is now
  // reported as missing and not as switched off.
  EXPECT_EQ(window->Engine().GetStatus(), 2u);

  // Cancel changes nothing.
  CSerPortReg::Shared().Add();
  // The row added in the dialog must not reach the shared registry, which keeps the one entry made
  // above.
  window->dialogs = [](LModalDialog& dialog) -> uint32_t {
    dynamic_cast<CSerPortDlg&>(dialog).Add();
    return 0;
  };
  Choose("CSerCmd_PortSet");
  EXPECT_EQ(CSerPortReg::Shared().Count(), 1u);
}

TEST_F(SerCtlrWin, TheDevicePopupOffersASocatPtyAndAScenePlayedThereArrives) {
  if (!serctlr_test::HaveSocat()) GTEST_SKIP() << "socat is not installed";
  serctlr_test::SocatLine line;
  ASSERT_TRUE(line.Start());
  window->dialogs = [](LModalDialog& dialog) -> uint32_t {
    auto& ports = dynamic_cast<CSerPortDlg&>(dialog);
    ports.Add();
    CCellListPane::CellRef ref(ports.List(), {0, 0}, false);
    auto* cell = static_cast<CSerPortCell*>(ref.Frame());
    std::vector<std::string> devices;
    // Starts at 1 because item 0 is no device: it is the one selected when an entry's device is
    // not in the list.
    for (int32_t item = 1; item < cell->Device().CountItems(); ++item) {
      devices.emplace_back(cell->Device().GetItemText(item).View());
    }
    EXPECT_EQ(devices, (std::vector<std::string>{"qvA", "qvB"}));
    cell->Name().SetText("Beamer");
    LMessage(LEditText_Change, &cell->Name(), &ports.List()).Send();
    // The popup shows the bare device name, and the registry stores it in that form, not as a full
    // path.
    cell->Device().Select(cell->Device().FindItem("qvA"));
    LMessage(LPopupList_Changed, &cell->Device(), &ports.List()).Send();
    return LModalDialog::kResultDefault;
  };
  Ready();
  Choose("CSerCmd_PortSet");
  ASSERT_EQ(CSerPortReg::Shared().Count(), 1u);
  EXPECT_EQ(CSerPortReg::Shared().At(0)->port.View(), "qvA");
  // Opened before the scene is played. O_NOCTTY keeps the line from becoming the test's
  // controlling terminal, and O_NONBLOCK keeps the open and later reads from waiting.
  const int far = open(line.Far().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(far, 0);
  AddScene(*window, "Hello", "hello");
  Ready();
  Choose("CSerCmd_Port", "Beamer");
  EXPECT_EQ(window->Engine().GetStatus(), 1u);
  window->RunOp("Hello");
  rig.Advance(20);
  EXPECT_EQ(serctlr_test::ReadFar(far, 6), "hello\r");
  close(far);
  // The window lives until TearDown, but the socat line ends with this function, so the port is
  // let go first.
  window->Doc().SetPort("");
}

TEST_F(SerCtlrWin, OscPortDialogClampsAndSetsThePort) {
  struct Case {
    float typed;
    uint32_t port;
  };
  // The engine ends up with a port from 1024 to 65535: 9100 passes unchanged, 80 is raised to 1024
  // and 70000 is lowered to 65535.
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

}  // namespace ser_ctlr_win_test
