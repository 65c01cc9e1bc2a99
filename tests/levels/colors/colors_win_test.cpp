// The Colors window on the headless platform, its driver on a manual host
// between a frame source and a sink: the selected frame's value on the
// output channel, the count field and the even spread, saving into the user's
// "Color Changer" folder and opening it again (asking first over unsaved
// frames), the stored keys, and the colour panel a row's button opens.
#include "levels/colors/colors_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "platform/headless/color_panel_headless.h"
#include "platform/headless/file_panel_headless.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/equipment_menu.h"
#include "ui/menus/menu.h"
#include "ui/panes/key_state.h"
#include "ui/windows/window_placer.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace colors_win_test {

namespace {

using Bytes = std::vector<uint8_t>;

// Answers the save-changes question as told and counts the file errors.
class Colors final : public CColorsWin {
 public:
  using CColorsWin::CColorsWin;
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  void ShowFileError(std::string_view text) override { file_errors.emplace_back(text); }

  uint32_t answer = CSaveChangesDialog::kAnswerCancel;
  int asked = 0;
  std::vector<std::string> file_errors;  // the file messages, as shown
};

// Four frames out of value order, as the golden text holds them.
std::vector<SColorFrame> Wheel() {
  return {
      {"Blue", 191, {0x00, 0x40, 0xff}},
      {"Open", 0, {0xff, 0xff, 0xff}},
      {"Red \"deep\" \\1", 64, {0xe0, 0x10, 0x0a}},
      {"Green", 128, {0x00, 0xc0, 0x30}},
  };
}

class ColorsWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    env.Set("XDG_DATA_HOME", tree.Root());
    CColorsWin::LastChannel() = 0;
    CColorsWin::SavedPlace() = {};
    platform::headless::HeadlessFilePanel().Reset();
    platform::headless::HeadlessColorPanel().Reset();
    window = std::make_unique<Colors>(&owner, nullptr, &driver);
    window->SelectWindow();
  }
  void TearDown() override {
    window.reset();
    platform::headless::HeadlessFilePanel().Reset();
    platform::headless::HeadlessColorPanel().Reset();
    CColorsWin::LastChannel() = 0;
    window_support::WindowTest::TearDown();
  }
  // One input frame through the driver; the slots that leave it.
  Bytes Through(const Bytes& slots) {
    LHostLock lock(host);
    chain.source.Send(slots);
    return chain.sink.Last().slots;
  }
  void Fix(CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, field.Parent()).Send();
  }
  void Command(const char* id) {
    LMenu menu(nullptr, "Colors");
    LMenuItem item(&menu, "Item", id);
    EXPECT_TRUE(window->Handle(LMessage(LMenuItem_Selected, &item, window.get())).IsEmpty()) << id;
  }
  // The file panel answers with `path` (empty: cancels).
  void AnswerFilePanel(const std::string& path) {
    platform::headless::HeadlessFilePanel().SetUser([path](const platform::FilePanelRequest&) {
      return platform::FilePanelAnswer{!path.empty(), path, 0};
    });
  }
  std::vector<uint8_t> Values() {
    std::vector<uint8_t> values;
    for (const SColorFrame& frame : window->Frames().Frames()) values.push_back(frame.value);
    return values;
  }
  int ChangeNotes() const {
    return static_cast<int>(std::count_if(owner.received.begin(), owner.received.end(),
                                          [](LEventId id) { return StrEqual(id, CPlomColorEditWin_ChangeEq); }));
  }
  std::string ChangerPath(const std::string& name) const { return tree.Path("quorvane/Addition/Equipments/Color Changer/" + name); }

  file_test::TempTree tree;
  file_test::ScopedEnv env;
  window_support::WindowOwner owner;
  engine_test::ManualHost host;
  CCslDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<Colors> window;
};

TEST_F(ColorsWin, TheOutputChannelCarriesTheSelectedFramesValue) {
  window->Frames().SetFrames(nullptr, Wheel());
  struct Case {
    const char* what;
    int32_t row;      // -1: none selected
    float channel;
    size_t in_length;  // slots sent
    size_t out_length;
    int32_t slot;  // checked slot (1-based)
    uint8_t level;
  };
  const Case kCases[] = {
      {"no selection writes nothing", -1, 7, 16, 16, 7, 9},
      {"channel 0 writes nothing", 0, 0, 16, 16, 7, 9},
      {"row 0's value on channel 7", 0, 7, 16, 16, 7, 191},
      {"row 2's value on channel 7", 2, 7, 16, 16, 7, 64},
      {"a short frame grows to hold the channel", 3, 12, 5, 12, 12, 128},
      {"channel 512", 1, 512, 512, 512, 512, 0},
      {"channel 600 stops at 512", 2, 600, 512, 512, 512, 64},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    window->List().SelectRow(c.row);
    Fix(window->ChannelField(), c.channel);
    const Bytes out = Through(Bytes(c.in_length, 9));
    EXPECT_EQ(chain.sink.Last().start_code, 0) << "the start code stays";
    ASSERT_EQ(out.size(), c.out_length);
    EXPECT_EQ(out[static_cast<size_t>(c.slot) - 1], c.level);
    // The other slots pass as they came (or 0 where the frame grew).
    for (size_t slot = 0; slot < out.size(); ++slot) {
      if (slot + 1 == static_cast<size_t>(c.slot)) continue;
      EXPECT_EQ(out[slot], slot < c.in_length ? 9 : 0) << slot + 1;
    }
  }
  EXPECT_EQ(CColorsWin::LastChannel(), 512u) << "the family keeps the last channel";

  // A value edited on the selected frame reaches the output at once.
  window->List().SelectRow(1);
  Fix(window->ChannelField(), 3);
  window->Frames().SetValue(window.get(), 1, 77);
  EXPECT_EQ(Through(Bytes(4, 0))[2], 77);
}

TEST_F(ColorsWin, CountFieldAndSpreadEditTheFramesWithUndo) {
  EXPECT_EQ(window->Frames().Count(), 2u);
  Fix(window->CountField(), 5);
  EXPECT_EQ(window->Frames().Count(), 5u);
  Command(CColorsWin::kSpreadCommand);
  EXPECT_EQ(Values(), (std::vector<uint8_t>{0, 64, 128, 191, 255}));
  EXPECT_TRUE(window->Modified());
  Fix(window->CountField(), 40);
  EXPECT_EQ(window->Frames().Count(), 32u) << "the field stops at 32";
  EXPECT_EQ(window->CountField().GetValue(), 32.0f);
  window->Frames().SetCount(nullptr, 3);
  EXPECT_EQ(window->CountField().GetValue(), 3.0f) << "the field follows the list";
  EXPECT_EQ(Values(), (std::vector<uint8_t>{0, 64, 128})) << "lowering drops frames from the end";
}

TEST_F(ColorsWin, TypingANameIsOneUndoStepPerRow) {
  CColorFrameList& list = window->List();
  list.RequestFocus();
  const auto type = [&](int32_t row, const std::string& text) {
    list.FocusCellAt({0, row});
    CCellListPane::CellRef ref(list, {0, row}, true);
    ASSERT_TRUE(ref.IsLive());
    auto& cell = *static_cast<CColorFrameCell*>(ref.Frame());
    for (size_t length = 1; length <= text.size(); ++length) {
      cell.Name().SetText(text.substr(0, length));
      LMessage(LEditText_Change, &cell.Name(), &cell).Send();
    }
  };
  const auto names = [&] {
    std::vector<std::string> out;
    for (const SColorFrame& frame : window->Frames().Frames()) out.push_back(frame.name);
    return out;
  };
  CUndoBuffer& steps = window->UndoQueue().Buffer();
  type(0, "Open");
  EXPECT_EQ(steps.UndoCount(), 1u) << "the keystrokes of one name";
  type(1, "Red");
  EXPECT_EQ(steps.UndoCount(), 2u) << "another row, another step";
  EXPECT_EQ(names(), (std::vector<std::string>{"Open", "Red"}));
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(names(), (std::vector<std::string>{"Open", ""}));
  ASSERT_TRUE(window->UndoQueue().Replay(false));
  EXPECT_EQ(names(), (std::vector<std::string>{"", ""}));
  ASSERT_TRUE(window->UndoQueue().Replay(true));
  EXPECT_EQ(names(), (std::vector<std::string>{"Open", ""}));
}

TEST_F(ColorsWin, SaveWritesTheGoldenTextIntoTheUsersFolderAndOpenReadsItBack) {
  window->Frames().SetFrames(window.get(), Wheel());
  ASSERT_TRUE(window->Modified());
  const std::string path = ChangerPath("Wheel");
  AnswerFilePanel(path);
  Command(LStdCmd_Save);  // no file yet: Save As
  EXPECT_EQ(file_test::ReadFile(path), file_test::ReadSourceFile("tests/levels/colors/color_changer_golden.txt"));
  EXPECT_FALSE(window->Modified());
  EXPECT_EQ(ChangeNotes(), 1) << "the application hears the equipment changed";
  const auto& requests = platform::headless::HeadlessFilePanel().Requests();
  ASSERT_EQ(requests.size(), 1u);

  // Open over unsaved frames asks first; Cancel keeps them and opens no panel.
  window->Frames().SetCount(window.get(), 2);
  window->answer = CSaveChangesDialog::kAnswerCancel;
  Command(LStdCmd_Open);
  EXPECT_EQ(window->asked, 1);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(window->Frames().Count(), 2u);
  // Not saving lets the file replace them.
  window->answer = CSaveChangesDialog::kAnswerDontSave;
  Command(LStdCmd_Open);
  EXPECT_EQ(window->asked, 2);
  std::vector<SColorFrame> sorted = Wheel();
  std::stable_sort(sorted.begin(), sorted.end(), [](const SColorFrame& a, const SColorFrame& b) { return a.value < b.value; });
  EXPECT_EQ(window->Frames().Frames(), sorted);
  EXPECT_FALSE(window->Modified());
  EXPECT_EQ(window->CountField().GetValue(), 4.0f);

  // A file that is no colour changer opens nothing and says so.
  tree.WriteFile("quorvane/Addition/Equipments/Color Changer/Other", "{ \"controls\" { { \"type\" \"selector\" } } }");
  AnswerFilePanel(ChangerPath("Other"));
  Command(LStdCmd_Open);
  ASSERT_EQ(window->file_errors.size(), 1u);
  EXPECT_NE(window->file_errors[0].find("Color Changer/Other"), std::string::npos) << window->file_errors[0];
  EXPECT_EQ(window->Frames().Frames(), sorted);
}

// A colour text that an editor saved with a byte-order mark first opens as
// the frames it holds.
TEST_F(ColorsWin, AColorTextThatStartsWithAByteOrderMarkOpens) {
  tree.WriteFile("quorvane/Addition/Equipments/Color Changer/Marked",
                 "\xEF\xBB\xBF" + file_test::ReadSourceFile("tests/levels/colors/color_changer_golden.txt"));
  AnswerFilePanel(ChangerPath("Marked"));
  Command(LStdCmd_Open);
  EXPECT_EQ(window->file_errors, std::vector<std::string>{});
  std::vector<SColorFrame> sorted = Wheel();
  std::stable_sort(sorted.begin(), sorted.end(), [](const SColorFrame& a, const SColorFrame& b) { return a.value < b.value; });
  EXPECT_EQ(window->Frames().Frames(), sorted);
}

// A stop with unsaved frames writes them as the text a save would write.
TEST_F(ColorsWin, TheRecoveryCopyOfUnsavedFramesIsTheTextASaveWrites) {
  window->SetModuleName("Colors #1", "", "", 0);
  window->Frames().SetFrames(window.get(), Wheel());
  ASSERT_TRUE(window->HasUnsavedDocument());
  ASSERT_TRUE(window->WriteRecoveryCopy(tree.Location()));
  EXPECT_EQ(file_test::ReadFile(tree.Path("Recovered Colors #1")),
            file_test::ReadSourceFile("tests/levels/colors/color_changer_golden.txt"));
}

// The document comes back from the keys wherever it was saved, among the
// equipment or elsewhere; a file no longer there leaves the window untitled.
TEST_F(ColorsWin, ColorFileKeyOpensTheDocumentWhereverItWasSaved) {
  window->Frames().SetFrames(nullptr, Wheel());
  ASSERT_EQ(SaveColorChangerFile(LocationFromPath(tree.Path("elsewhere")), Wheel()), 0u);
  std::filesystem::create_directories(ChangerPath(""));
  ASSERT_EQ(SaveColorChangerFile(LocationFromPath(ChangerPath("Wheel")), Wheel()), 0u);
  struct Case {
    std::string path;
    bool taken;
  };
  const Case kCases[] = {
      {tree.Path("elsewhere"), true}, {ChangerPath("Wheel"), true}, {tree.Path("gone"), false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::vector<uint8_t> prefs;
    LVectorStrm stream(prefs);
    LPrefStore store(stream);
    LPrefNode node(store, "colors1");
    node.PutInt("channel", 9);
    node.PutString("colorfile", LocationFromPath(c.path).View());
    auto other = std::make_unique<Colors>(&owner, nullptr, nullptr);
    other->ReadKeys(node);
    EXPECT_EQ(other->ChannelField().GetValue(), 9.0f);
    EXPECT_EQ(!other->DocumentPath().IsEmpty(), c.taken);
    EXPECT_EQ(other->Frames().Count(), c.taken ? 4u : 2u);
    LPrefNode written(store, "colors2");
    other->WriteKeys(written);
    EXPECT_EQ(written.GetInt("channel", 0), 9);
  }
}

TEST_F(ColorsWin, ARowDroppedAtAGapMovesThereAndStaysSelected) {
  struct Case {
    int32_t from;
    int32_t gap;
    bool moved;
    std::vector<uint8_t> values;  // the frames' values afterwards (they start 0, 1, 2, 3)
    int32_t selected;
  };
  const Case kCases[] = {
      {0, 3, true, {1, 2, 0, 3}, 2},   // down: lands before the gap
      {3, 0, true, {3, 0, 1, 2}, 0},   // up to the top
      {1, 4, true, {0, 2, 3, 1}, 3},   // to the end
      {2, 2, false, {0, 1, 2, 3}, -1},  // its own gap
      {2, 3, false, {0, 1, 2, 3}, -1},  // the gap after it
      {4, 0, false, {0, 1, 2, 3}, -1},  // no such row
      {0, 5, false, {0, 1, 2, 3}, -1},  // past the end
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.gap);
    window->Frames().SetFrames(nullptr, {{"a", 0, {}}, {"b", 1, {}}, {"c", 2, {}}, {"d", 3, {}}});
    window->List().SelectRow(-1);
    EXPECT_EQ(window->List().DropRowAt(c.from, c.gap), c.moved);
    EXPECT_EQ(Values(), c.values);
    EXPECT_EQ(window->List().SelectedRow(), c.selected);
  }
  // A move is one undo step.
  window->Frames().SetFrames(nullptr, {{"a", 0, {}}, {"b", 1, {}}, {"c", 2, {}}});
  window->UndoQueue().Buffer().Clear();
  ASSERT_TRUE(window->List().DropRowAt(0, 3));
  Command(LStdCmd_Undo);
  EXPECT_EQ(Values(), (std::vector<uint8_t>{0, 1, 2}));

  // The drag carries the selected frame as one 'CEFR' item.
  window->List().SelectRow(1);
  LHandle<LScrapData> payload = window->List().DragPayload();
  EXPECT_TRUE(payload);
  window->List().SelectRow(-1);
  EXPECT_FALSE(window->List().DragPayload()) << "nothing selected, nothing to drag";
}

// The window opens as tall as its twelve rows are in the fonts it draws
// with: no row cut off at the bottom, no part of a thirteenth showing.
TEST_F(ColorsWin, TheWindowOpensShowingTheRowsItIsSizedFor) {
  window->Frames().SetCount(nullptr, kColorMaxFrames);
  const CColorFrameList& list = window->List();
  ASSERT_GT(list.CellHeight(), 0);
  EXPECT_EQ(list.FullRows(), static_cast<int32_t>(CColorsWin::kShownRows));
  EXPECT_EQ(list.Frame().Height(), static_cast<int32_t>(CColorsWin::kShownRows) * list.CellHeight());
}

TEST_F(ColorsWin, TheWindowKeepsItsWidthAndShrinksToThreeRows) {
  const int32_t width = window->WindowContentRect().Width();
  const int32_t height = window->WindowContentRect().Height();
  LWindowPlacer placer(nullptr, true);
  placer.SetSizeRequest(40, 40, 4000, 4000);
  window->Handle(LMessage(LWindowPlacer_Grow, &placer, window.get()));
  EXPECT_EQ(placer.MinWidth(), width);
  EXPECT_EQ(placer.MaxWidth(), width);
  EXPECT_LT(placer.MinHeight(), height) << "twelve rows at first, three at least";
  EXPECT_GT(placer.MinHeight(), 40);
  EXPECT_GT(placer.MaxHeight(), height);
}

TEST_F(ColorsWin, TheColorButtonOpensThePanelAndPickedColorsLandOnItsRow) {
  window->Frames().SetFrames(nullptr, Wheel());
  CColorFrameList& list = window->List();
  list.FocusCellAt({0, 2});
  CCellListPane::CellRef ref(list, {0, 2}, true);
  ASSERT_TRUE(ref.IsLive());
  auto& cell = *static_cast<CColorFrameCell*>(ref.Frame());
  LMessage(CColorBtn_rSelected, &cell.Color(), &cell).Send();
  auto& panel = platform::headless::HeadlessColorPanel();
  ASSERT_TRUE(panel.IsVisible());
  ASSERT_EQ(panel.Openings().size(), 1u);
  EXPECT_EQ(FromPanelColor(panel.Openings()[0].color), (LRGB{0xe0, 0x10, 0x0a})) << "opens with the frame's colour";
  EXPECT_EQ(list.SelectedRow(), 2);

  // Fractions round half away from zero to 0..255.
  panel.Pick({0.5f, 1.0f / 510.0f, 1.0f, 1.0f});
  EXPECT_EQ(window->Frames().Frames()[2].rgb, (std::array<uint8_t, 3>{128, 1, 255}));
  EXPECT_TRUE(window->Modified());
  panel.Pick({0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(window->Frames().Frames()[2].rgb, (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(window->Frames().Frames()[1].rgb, (std::array<uint8_t, 3>{255, 255, 255})) << "other rows keep theirs";

  // The button losing the focus ends the link.
  LMessage(LPane_Unfocus, &cell.Color(), &cell).Send();
  EXPECT_FALSE(panel.IsVisible());
  EXPECT_EQ(list.PanelRow(), -1);
}

platform::KeyEvent Key(const char* characters) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = characters;
  return event;
}

TEST_F(ColorsWin, ArrowKeysStepTheSelectionAndKeepItsPlaceInTheView) {
  const char* const kUp = "\xEF\x9C\x80";    // U+F700
  const char* const kDown = "\xEF\x9C\x81";  // U+F701
  LKeyState keys;
  window->Frames().SetCount(nullptr, kColorMaxFrames);
  window->Frames().SetValue(nullptr, 15, 77);
  Fix(window->ChannelField(), 3);
  CColorFrameList& list = window->List();
  ASSERT_GE(list.FullRows(), 8);
  EXPECT_EQ(list.CellWidth(), list.Frame().Width()) << "rows as wide as the list";
  const int32_t last_top = list.Rows() - list.FullRows();
  struct Case {
    const char* what;
    int32_t top;       // first visible row before
    int32_t selected;  // -1: none
    int32_t focused;
    const char* key;
    int32_t new_top;
    int32_t new_selected;
  };
  const Case kCases[] = {
      {"down from offset 4 keeps it", 10, 14, 14, kDown, 11, 15},
      {"down from offset 2 keeps it", 10, 12, 12, kDown, 11, 13},
      {"down from offset 1 moves one row down the view", 10, 11, 11, kDown, 10, 12},
      {"down from the top row too", 10, 10, 10, kDown, 10, 11},
      {"up from offset 5 moves one row up the view", 10, 15, 15, kUp, 10, 14},
      {"up from offset 3 too", 10, 13, 13, kUp, 10, 12},
      {"up from offset 2 keeps it", 10, 12, 12, kUp, 9, 11},
      {"out of view: offset 2", 0, 15, 15, kDown, 14, 16},
      {"no selection: from the focused row", 10, -1, 14, kDown, 11, 15},
      {"held to the top", 0, 1, 1, kUp, 0, 0},
      {"not above the first", 0, 0, 0, kUp, 0, 0},
      {"not beyond the last", last_top, 31, 31, kDown, last_top, 31},
  };
  list.RequestFocus();
  for (const Case& each : kCases) {
    // A row is focused while in view, as by a click.
    const int32_t in_view = std::min(each.focused, last_top);
    list.ScrollTo(0, in_view);
    list.FocusCellAt({0, each.focused});
    ASSERT_EQ(list.FirstRow(), in_view) << each.what << ": a row in view is selected where it is";
    list.ScrollTo(0, each.top);
    if (each.selected >= 0) {
      list.SelectCell({0, each.selected});
    } else {
      list.ClearSelection();
    }
    ASSERT_NE(window->FocusTarget(), nullptr) << each.what;
    keys.DeliverKeyDown(Key(each.key), window->FocusTarget());
    EXPECT_EQ(list.FirstRow(), each.new_top) << each.what;
    EXPECT_EQ(list.SelectedRow(), each.new_selected) << each.what;
    CLPoint focus;
    ASSERT_TRUE(list.GetFocusCell(focus)) << each.what;
    EXPECT_EQ(focus.y, each.new_selected) << each.what << ": the focus goes along";
  }
  // The stepped-to frame's value goes out.
  list.ScrollTo(0, 10);
  list.FocusCellAt({0, 14});
  keys.DeliverKeyDown(Key(kDown), window->FocusTarget());
  ASSERT_EQ(list.SelectedRow(), 15);
  EXPECT_EQ(window->OutChannel(), 3u);
  EXPECT_EQ(window->OutLevel(), 77);
}

}  // namespace

}  // namespace colors_win_test
