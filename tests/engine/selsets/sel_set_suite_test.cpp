// The selection-set suite with the tests' channel owner: clicks on sets
// select their channels in the owner, the commands and their enabling, step
// selection, the set files (a failed save keeps the old file), the window
// following its owner to the back and front, and the suite's preference keys
// and document part.
#include "engine/selsets/sel_set_suite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/selsets/sel_run_bytes.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/chunk_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/sel_owner_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/dialogs/naming_dialog.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sel_set_suite_test {

namespace {

using platform::FilePanelAnswer;
using platform::FilePanelRequest;
using platform::headless::HeadlessFilePanel;
using sel_test::CSelTestOwner;

std::string SourcePath(const std::string& relative) {
  const char* const root = std::getenv("QUORVANE_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

std::vector<uint8_t> ReadPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CLRegion Channels(std::initializer_list<int32_t> list) {
  CLRegion region;
  for (const int32_t c : list) region.Union(SelChannelRange(c, c + 1));
  return region;
}

CLRegion Rows(std::initializer_list<int32_t> rows) {
  CLRegion region;
  for (const int32_t r : rows) region.Union(CLRect{0, r, 1, r + 1});
  return region;
}

class SelSetSuiteTest : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    RegisterSelSetSchemas();
    HeadlessFilePanel().Reset();
    owner = std::make_unique<CSelTestOwner>(&root);
  }
  void TearDown() override {
    owner.reset();
    HeadlessFilePanel().Reset();
    window_support::WindowTest::TearDown();
  }

  CPlomSelSetSuit& Suite() { return owner->suite; }
  void AddSet(const char* name, const CLRegion& channels) {
    CSelSetList& sets = Suite().Sets();
    const int32_t at = sets.InsertNew(-1);
    sets.SetName(at, name);
    sets.SetChannels(at, channels);
  }
  // Chooses the command as the menu would, with the owner as the target.
  void Choose(std::string_view command) {
    LMenuItem item(nullptr, "item", command);
    LMessage(LMenuItem_Selected, &item, owner.get()).Send();
  }
  // Which of the commands the ready pass enables.
  std::vector<std::string> Offered() {
    LHandler app_root;
    LMenuBar bar(&app_root);
    auto menu = std::make_unique<LMenu>(&bar, "Sets");
    std::vector<LMenuItem*> items;
    for (const char* command :
         {CSelCmd_Add, CSelCmd_Show, CSelCmd_Rept, CSelCmd_Load, CSelCmd_Save, CSelCmd_Del, CSelCmd_DelA}) {
      items.push_back(menu->AddItem(std::make_unique<LMenuItem>(menu.get(), command, command)));
    }
    bar.AddMenu(std::move(menu));
    RunMenuReadyPass(owner.get());
    std::vector<std::string> offered;
    for (LMenuItem* item : items) {
      if (item->IsEnabled()) offered.push_back(item->Commands()[0].ToString());
    }
    return offered;
  }
  // The user answers every dialog the suite runs with `step`.
  void Play(std::function<void(LModalDialog&, int)> step) { owner->on_modal = std::move(step); }

  window_support::WindowOwner root;
  std::unique_ptr<CSelTestOwner> owner;
};

TEST_F(SelSetSuiteTest, ClickedSetsSelectTheirUnionAndADifferentOwnerSelectionClearsTheList) {
  AddSet("Front", Channels({0, 1, 2}));
  AddSet("Back", Channels({9}));
  AddSet("Cyc", Channels({20}));
  CSelSetListPane& list = Suite().List();
  list.SetSelection(Rows({0, 1}));
  LMessage(LListPane_Clicked, &list, &Suite()).Send();
  EXPECT_EQ(owner->selects, 1);
  EXPECT_EQ(SelChannelList(owner->selection), (std::vector<int32_t>{0, 1, 2, 9}));
  // The owner applies the selection and reports it back: the list keeps it.
  owner->SelectChannels(owner->selection);
  EXPECT_EQ(list.Selection(), Rows({0, 1}));
  // The user selects something else in the owner: the sets no longer match.
  owner->SelectChannels(Channels({0, 1, 2, 9, 30}));
  EXPECT_TRUE(list.Selection().IsNull());
  EXPECT_EQ(SelChannelList(Suite().GetSelection()), (std::vector<int32_t>{0, 1, 2, 9, 30}));
}

TEST_F(SelSetSuiteTest, AddNamesANewSetAfterTheLastSelectedRowOrAtTheEnd) {
  for (const char* name : {"A", "B", "C", "D", "E"}) AddSet(name, Channels({1}));
  owner->SelectChannels(Channels({4, 5}));
  Suite().List().SetSelection(Rows({1, 3}));  // rows 2 and 4 counting from 1
  std::vector<std::string> prompts;
  Play([&prompts](LModalDialog& dialog, int) {
    auto& naming = dynamic_cast<CNamingDialog&>(dialog);
    prompts.push_back(naming.GetName());
    naming.SetName("Odd movers");
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  });
  Choose(CSelCmd_Add);
  ASSERT_EQ(Suite().Sets().Count(), 6);
  EXPECT_EQ(prompts, (std::vector<std::string>{""})) << "the name starts empty";
  EXPECT_EQ(Suite().Sets().GetName(4).View(), "Odd movers") << "row 5";
  EXPECT_EQ(SelChannelList(Suite().Sets().GetChannels(4)), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(Suite().List().Selection(), Rows({4}));

  Suite().List().ClearSelection();
  Choose(CSelCmd_Add);
  EXPECT_EQ(Suite().Sets().GetName(6).View(), "Odd movers") << "appended";

  Play([](LModalDialog& dialog, int) { LMessage(LDialog_Escape, &dialog, &dialog).Send(); });
  Choose(CSelCmd_Add);
  EXPECT_EQ(Suite().Sets().Count(), 7) << "Cancel adds nothing";
}

TEST_F(SelSetSuiteTest, DeleteIsOfferedOnlyWhileTheListHasTheFocusAndRemovesTheSelectedSets) {
  for (const char* name : {"A", "B", "C", "D"}) AddSet(name, Channels({1}));
  Suite().List().SetSelection(Rows({0, 2}));
  const std::vector<std::string> without_del = {CSelCmd_Add,  CSelCmd_Show, CSelCmd_Rept,
                                                CSelCmd_Load, CSelCmd_Save, CSelCmd_DelA};
  EXPECT_EQ(Offered(), without_del);
  Suite().List().ChangeState(LPaneState::kFocus);
  EXPECT_EQ(Offered(), (std::vector<std::string>{CSelCmd_Add, CSelCmd_Show, CSelCmd_Rept, CSelCmd_Load,
                                                 CSelCmd_Save, CSelCmd_Del, CSelCmd_DelA}));
  Choose(CSelCmd_Del);
  ASSERT_EQ(Suite().Sets().Count(), 2);
  EXPECT_EQ(Suite().Sets().GetName(0).View(), "B");
  EXPECT_EQ(Suite().Sets().GetName(1).View(), "D");
  EXPECT_EQ(Suite().List().Rows(), 2);
  Choose(CSelCmd_DelA);
  EXPECT_EQ(Suite().Sets().Count(), 0);
  EXPECT_EQ(Suite().List().Rows(), 0);
}

TEST_F(SelSetSuiteTest, ADropInsertsAtItsGapAndAMoveTakesTheSourceOut) {
  for (const char* name : {"A", "B", "C", "D"}) AddSet(name, Channels({1}));
  CSelSetListPane& list = Suite().List();
  const auto names = [this] {
    std::string all;
    for (int32_t i = 0; i < Suite().Sets().Count(); ++i) all += Suite().Sets().GetName(i).View();
    return all;
  };
  const CSelSetRec dropped{"X", {0x82}};
  EXPECT_TRUE(list.DropSet(dropped.WriteBytes(), 1, -1));
  EXPECT_EQ(names(), "AXBCD");
  EXPECT_EQ(list.Selection(), Rows({1}));
  // Row 0 dragged to the gap before row 3, and row 4 to the top.
  CSelSetRec first;
  ASSERT_TRUE(Suite().Sets().GetSet(0, first));
  EXPECT_TRUE(list.DropSet(first.WriteBytes(), 3, 0));
  EXPECT_EQ(names(), "XBACD");
  EXPECT_EQ(list.Selection(), Rows({2}));
  CSelSetRec last;
  ASSERT_TRUE(Suite().Sets().GetSet(4, last));
  EXPECT_TRUE(list.DropSet(last.WriteBytes(), 0, 4));
  EXPECT_EQ(names(), "DXBAC");
  EXPECT_EQ(list.Rows(), 5);
  // Bytes that are no set change nothing.
  const uint8_t junk[] = {'Z', 'O', 'Z', 'O', 0, 0, 0, 4, 'S', 'E', 'L', 'S'};
  EXPECT_FALSE(list.DropSet(junk, 0, -1));
  EXPECT_EQ(names(), "DXBAC");
}

// Shows `value` in the field and commits it, as a typed entry would.
void Commit(CSelRepeatDlg& dialog, SSelRepeat::Field field, int32_t value) {
  CNumVol& pane = dialog.FieldPane(field);
  pane.SetValue(static_cast<float>(value));
  LMessage(CNumVol_Fix, &pane, &dialog).Send();
}

TEST_F(SelSetSuiteTest, StepSelectionAddsAndRemovesEveryNthChannelAndRemembersItsValues) {
  owner->runs_repeat_itself = true;
  std::vector<int32_t> counts;
  Play([&counts](LModalDialog& dialog, int step) {
    auto& repeat = dynamic_cast<CSelRepeatDlg&>(dialog);
    if (step == 1) {
      Commit(repeat, SSelRepeat::kStep, 3);
      Commit(repeat, SSelRepeat::kFirst, 1);
      Commit(repeat, SSelRepeat::kLast, 10);
      counts.push_back(static_cast<int32_t>(repeat.FieldPane(SSelRepeat::kCount).GetValue()));
      LMessage(LStdCtl_Selected, &repeat.AddButton(), &repeat).Send();
    } else if (step == 2) {
      Commit(repeat, SSelRepeat::kFirst, 4);
      Commit(repeat, SSelRepeat::kCount, 1);
      LMessage(LStdCtl_Selected, &repeat.RemoveButton(), &repeat).Send();
    } else {
      LMessage(LDialog_Escape, &dialog, &dialog).Send();
    }
  });
  Choose(CSelCmd_Rept);
  EXPECT_EQ(counts, (std::vector<int32_t>{4}));
  EXPECT_EQ(owner->selects, 2) << "each Add and Remove tells the owner";
  EXPECT_EQ(SelChannelList(owner->selection), (std::vector<int32_t>{0, 6, 9}));
  EXPECT_EQ(Suite().RepeatValues().step, 3);
  EXPECT_EQ(Suite().RepeatValues().first, 4);
  EXPECT_EQ(Suite().RepeatValues().last, 4);

  // An owner that passes the message back gets channels 1 to 512, and the
  // dialog opens with the remembered values.
  owner->runs_repeat_itself = false;
  owner->modal_steps = 0;
  SSelRepeat shown;
  Play([&shown](LModalDialog& dialog, int) {
    shown = dynamic_cast<CSelRepeatDlg&>(dialog).Values();
    LMessage(LDialog_Escape, &dialog, &dialog).Send();
  });
  Choose(CSelCmd_Rept);
  EXPECT_EQ(shown.high, 512);
  EXPECT_EQ(shown.step, 3);
  EXPECT_EQ(shown.first, 4);
}

TEST_F(SelSetSuiteTest, SaveAndLoadGoThroughThePanelsAndAFileThatIsNoSetFileChangesNothing) {
  file_test::TempTree tree;
  AddSet("Front wash", Channels({0, 1, 2, 9}));
  owner->channels.names[0] = "Key";
  HeadlessFilePanel().SetUser([&tree](const FilePanelRequest& request) {
    EXPECT_EQ(request.file_name, "untitled.sel");
    return FilePanelAnswer{true, tree.Path("rig.sel"), 0};
  });
  Choose(CSelCmd_Save);
  EXPECT_EQ(Suite().File().Location().View(), tree.Location("rig.sel").View());
  const std::vector<uint8_t> saved = ReadPath(tree.Path("rig.sel"));
  ASSERT_FALSE(saved.empty());

  // Loading into another owner gives the sets and names, and shows the window.
  CSelTestOwner other(&root);
  other.suite.SetFilePanel(&HeadlessFilePanel());
  HeadlessFilePanel().SetUser([&tree](const FilePanelRequest&) { return FilePanelAnswer{true, tree.Path("rig.sel"), 0}; });
  Choose(CSelCmd_Load);  // into the first owner: same sets
  other.suite.OpenFile(true);
  ASSERT_EQ(other.suite.Sets().Count(), 1);
  EXPECT_EQ(other.suite.Sets().GetName(0).View(), "Front wash");
  EXPECT_EQ(other.channels.names[0].View(), "Key");
  EXPECT_TRUE(other.suite.IsWanted());
  EXPECT_TRUE(other.suite.Window().Window()->IsVisible());

  // A single set is no set file: nothing changes and the user is told, but
  // the file is remembered.
  std::vector<std::string> messages;
  other.on_modal = [&messages](LModalDialog& dialog, int) {
    if (auto* box = dynamic_cast<CSimpleMessageDialog*>(&dialog)) messages.push_back(box->Message());
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  };
  std::filesystem::copy_file(SourcePath("tests/engine/selsets/single_set.sel"), tree.Path("one.sel"));
  HeadlessFilePanel().SetUser([&tree](const FilePanelRequest&) { return FilePanelAnswer{true, tree.Path("one.sel"), 0}; });
  other.suite.OpenFile(false);
  ASSERT_EQ(other.suite.Sets().Count(), 1);
  EXPECT_EQ(other.channels.names[0].View(), "Key");
  EXPECT_EQ(other.suite.File().Location().View(), tree.Location("one.sel").View());
  EXPECT_EQ(messages.size(), 1u);

  // A file that cannot be read says so and is not remembered.
  messages.clear();
  EXPECT_FALSE(other.suite.ReadSetFile(tree.Location("gone.sel"), true));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(other.suite.Sets().Count(), 1);
  EXPECT_EQ(other.suite.File().Location().View(), tree.Location("one.sel").View());
}

// Files that are no set files change nothing; damaged ones give the sets
// before the damage. Either way the user is told, never silently.
TEST_F(SelSetSuiteTest, AFileThatIsNoSetFileOrIsDamagedSaysSo) {
  file_test::TempTree tree;
  AddSet("Front wash", Channels({0, 1, 2, 9}));
  AddSet("Cyc", Channels({20}));
  owner->channels.names[0] = "Key";
  ASSERT_TRUE(Suite().WriteSetFile(tree.Location("rig.sel")));
  const std::vector<uint8_t> whole = ReadPath(tree.Path("rig.sel"));
  ASSERT_GT(whole.size(), 40u);
  // The file's lengths: the top chunk's at 4, the list's at 16, the first
  // set's at 28 and its name's at 40; the second set's header starts after
  // the first set.
  const size_t second_set = 24 + 8 + ((size_t{whole[30]} << 8 | whole[31]) + 1) / 2 * 2;
  const auto with_length = [&whole](size_t at) {
    std::vector<uint8_t> bytes = whole;
    bytes[at + 2] = 0x10;
    return bytes;
  };
  std::vector<uint8_t> random(300);
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<uint8_t>(i * 167 + 13);
  const std::vector<uint8_t> header_and_junk = {'Z', 'O', 'Z', 'O', 0, 0, 0, 12,  //
                                                'S', 'E', 'L', 'S',               // set list
                                                'j', 'u', 'n', 'k', '!', '?', 1, 2};
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int sets_after;  // -1: the open sets stay
  } cases[] = {
      {"random bytes", random, -1},
      {"a header, then junk", header_and_junk, -1},
      {"a header alone", std::vector<uint8_t>(whole.begin(), whole.begin() + 12), -1},
      {"cut in the second set's header", std::vector<uint8_t>(whole.begin(), whole.begin() + second_set + 4), 1},
      {"the top chunk longer than the file", with_length(4), 2},
      {"the list longer than its parent", with_length(16), 2},
      {"the first set longer than the list", with_length(28), 1},
      {"the first set's name longer than the set", with_length(40), 2},
  };
  std::vector<std::string> messages;
  Play([&messages](LModalDialog& dialog, int) {
    if (auto* box = dynamic_cast<CSimpleMessageDialog*>(&dialog)) messages.push_back(box->Message());
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  });
  for (const auto& c : cases) {
    ASSERT_TRUE(Suite().ReadSetFile(tree.Location("rig.sel"), false));
    tree.WriteFile("bad.sel", std::string(c.bytes.begin(), c.bytes.end()));
    messages.clear();
    EXPECT_EQ(Suite().ReadSetFile(tree.Location("bad.sel"), true), c.sets_after >= 0) << c.name;
    ASSERT_EQ(messages.size(), 1u) << c.name;
    EXPECT_NE(messages[0].find(c.sets_after >= 0 ? "damaged" : "cannot be read"), std::string::npos) << messages[0];
    EXPECT_EQ(Suite().Sets().Count(), c.sets_after >= 0 ? c.sets_after : 2) << c.name;
    EXPECT_EQ(Suite().Sets().GetName(0).View(), "Front wash") << c.name;
    if (c.sets_after < 0) {
      EXPECT_EQ(owner->channels.names[0].View(), "Key") << c.name;
    }
  }
  // The whole file reads back, silently.
  messages.clear();
  EXPECT_TRUE(Suite().ReadSetFile(tree.Location("rig.sel"), true));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Suite().Sets().Count(), 2);
}

TEST_F(SelSetSuiteTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  file_test::TempTree tree;
  tree.WriteFile("rig.sel", "old bytes");
  for (int i = 0; i < 40; ++i) AddSet("A set with a name long enough to make the file large", Channels({i}));
  std::vector<std::string> messages;
  Play([&messages](LModalDialog& dialog, int) {
    if (auto* box = dynamic_cast<CSimpleMessageDialog*>(&dialog)) messages.push_back(box->Message());
    LMessage(LDialog_Default, &dialog, &dialog).Send();
  });
  // Files may grow to 1 KiB only while the suite writes: the write fails as
  // on a full disk (root may write anywhere, so permissions cannot do it).
  struct rlimit old_limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old_limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = Suite().WriteSetFile(tree.Location("rig.sel"));
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  const std::vector<uint8_t> kept = ReadPath(tree.Path("rig.sel"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "old bytes");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_FALSE(messages[0].empty());
  EXPECT_TRUE(Suite().File().Location().IsEmpty()) << "a file that was not written is not remembered";
}

// The headless desktop delivers no activation: the owner is told its state
// changes as its window would tell it.
void Deactivate(LFrame& frame) {
  frame.ChangeState(LPaneState::kActivate);
  frame.ChangeState(LPaneState::kDeactivate);
}
void Activate(LFrame& frame) {
  frame.ChangeState(LPaneState::kDeactivate);
  frame.ChangeState(LPaneState::kActivate);
}

TEST_F(SelSetSuiteTest, TheWindowFollowsItsOwnerToTheBackAndFrontWhenWanted) {
  CSelTestOwner other(&root);
  owner->SetBounds({0, 0, 300, 200});
  other.SetBounds({400, 0, 700, 200});
  owner->SelectWindow();
  const LWindow* const sets_window = Suite().Window().Window();
  EXPECT_FALSE(sets_window->IsVisible()) << "hidden at creation";

  Choose(CSelCmd_Show);
  EXPECT_TRUE(Suite().IsWanted());
  EXPECT_TRUE(sets_window->IsVisible());
  EXPECT_FALSE(Suite().Window().WindowContentRect().IsEmpty()) << "the default frame";
  // The owner is still the front module window: the set window stays.
  Deactivate(*owner);
  EXPECT_TRUE(sets_window->IsVisible());
  // Another module comes to the front.
  other.SelectWindow();
  Deactivate(*owner);
  EXPECT_FALSE(sets_window->IsVisible());
  EXPECT_TRUE(Suite().IsWanted());
  owner->SelectWindow();
  Activate(*owner);
  EXPECT_TRUE(sets_window->IsVisible());
  // The close box: hidden and no longer wanted, so activation leaves it.
  LMessage(LFrame_Close, &Suite().Window(), &Suite()).Send();
  EXPECT_FALSE(sets_window->IsVisible());
  EXPECT_FALSE(Suite().IsWanted());
  Activate(*owner);
  EXPECT_FALSE(sets_window->IsVisible());
}

TEST_F(SelSetSuiteTest, PreferenceKeysRoundTripAndDropIndexesPastTheFrame) {
  AddSet("Front wash", Channels({0, 1, 2, 9}));
  AddSet("Cyc", Channels({511}));
  owner->channels.names[3] = "Spot";
  owner->channels.names[511] = "Haze";
  owner->channels.colors[9] = 5;
  Choose(CSelCmd_Show);
  Suite().Window().SetBounds({100, 120, 260, 320});
  std::vector<uint8_t> bytes;
  {
    LVectorStrm stream(bytes);
    LPrefStore store(stream);
    LPrefNode module(store, "csl1");
    owner->WriteKeys(module);
    ASSERT_EQ(store.Close(), 0u);
  }
  CSelTestOwner other(&root);
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode module(store, "csl1");
  other.ReadKeys(module);
  ASSERT_EQ(other.suite.Sets().Count(), 2);
  EXPECT_EQ(other.suite.Sets().GetName(1).View(), "Cyc");
  EXPECT_EQ(SelChannelList(other.suite.Sets().GetChannels(0)), (std::vector<int32_t>{0, 1, 2, 9}));
  EXPECT_TRUE(other.suite.IsWanted());
  EXPECT_EQ(other.suite.Window().WindowContentRect(), (CLRect{100, 120, 260, 320}));
  EXPECT_EQ(other.channels.names[3].View(), "Spot");
  EXPECT_EQ(other.channels.names[511].View(), "Haze");
  EXPECT_EQ(other.channels.colors[9], 5);

  // Hand-made names and colours: index 512 and 65535 are dropped, as is a
  // name cut off by the end of the data and a cut-off colour.
  LPrefNode node(module, kSelSuiteNode);
  const uint8_t names[] = {0x02, 0x00, 'G', 0,  0xFF, 0xFF, 'F', 0,
                           0x00, 0x04, 'S', 0,  0x00, 0x05, 'C', 'u'};
  const uint8_t colors[] = {0xFF, 0xFF, 9, 0x01, 0xFF, 2, 0x00};
  node.PutBlob("chnames", names);
  node.PutBlob("chcolors", colors);
  CSelTestOwner third(&root);
  third.ReadKeys(module);
  EXPECT_EQ(third.channels.names.size(), 512u);
  EXPECT_LE(third.channels.highest_set, 511u);
  EXPECT_EQ(third.channels.names[4].View(), "S");
  EXPECT_TRUE(third.channels.names[5].IsEmpty());
  EXPECT_EQ(third.channels.colors[511], 2);
}

TEST_F(SelSetSuiteTest, TheFolderOfTheLastSetFileIsKeptInItsFamilyGroup) {
  RegisterSelSetSuite();
  file_test::TempTree tree;
  tree.WriteFile("Shows/rig.sel", "");
  CPlomSelSetSuit::DefaultLocation() = tree.Location("Shows/rig.sel");
  std::vector<uint8_t> bytes;
  LVectorStrm stream(bytes);
  LPrefStore store(stream);
  LPrefNode common(store, "common");
  SaveModuleGroups(common);
  const LStr saved = CPlomSelSetSuit::DefaultLocation();
  CPlomSelSetSuit::DefaultLocation() = LStr();
  LoadModuleGroups(common);
  EXPECT_EQ(CPlomSelSetSuit::DefaultLocation().View(), saved.View());
  LPrefNode group(common, "selsuit", LPrefOpen::kFindOnly);
  EXPECT_TRUE(group.IsOpen());
  ClearModuleKindsForTesting();
  CPlomSelSetSuit::DefaultLocation() = LStr();
}

// doc_part.bin was built by hand from the chunk rules with Python's struct
// module: 'ZOZO' { 'SELS', 'LIST' { 'SELS', "Front wash" 82 05 80, "Cyc"
// 7F 7F 7F 7E 80 }, 'NAMS' 0 "Key", 'COLS' 9 = 5 }, then 'DMUI' 100, 120,
// 240, 300 as four big-endian 16-bit values.
TEST_F(SelSetSuiteTest, DocumentPartReadsAndWritesBackByteForByte) {
  const std::vector<uint8_t> golden = ReadPath(SourcePath("tests/engine/selsets/doc_part.bin"));
  ASSERT_EQ(golden.size(), 148u);
  {
    const std::vector<uint8_t> document = chunk_test::InParentChunk(golden);
    LMemStrm in(document);
    LChunkReader parent(in);
    Suite().ReadChunk(parent);
  }
  ASSERT_EQ(Suite().Sets().Count(), 2);
  EXPECT_EQ(Suite().Sets().GetName(0).View(), "Front wash");
  EXPECT_EQ(owner->channels.names[0].View(), "Key");
  EXPECT_EQ(owner->channels.colors[9], 5);
  EXPECT_EQ(Suite().Window().WindowContentRect(), (CLRect{100, 120, 240, 300}));
  LGrowBuffer<uint8_t> buffer;
  uint64_t length = 0;
  {
    LMemStrm out(buffer);
    {
      LChunkWriter parent(out, FourCC("MDUI"));
      Suite().WriteChunk(parent);
    }
    length = out.Length();
  }
  const std::vector<uint8_t> written(buffer.Data() + 8, buffer.Data() + length);
  EXPECT_EQ(written, golden);

  // A 'DMUI' of three values leaves the window where it is.
  const std::vector<uint8_t> short_ui = chunk_test::InParentChunk(std::vector<uint8_t>{
      'D', 'M', 'U', 'I', 0, 0, 0, 6,  //
      0xFF, 0x9C,                      // left -100
      0xFF, 0x9C,                      // top -100
      0x00, 0x32,                      // right 50; no bottom
  });
  LMemStrm in(short_ui);
  LChunkReader parent(in);
  Suite().ReadChunk(parent);
  EXPECT_EQ(Suite().Window().WindowContentRect(), (CLRect{100, 120, 240, 300}));
}

}  // namespace

}  // namespace sel_set_suite_test
