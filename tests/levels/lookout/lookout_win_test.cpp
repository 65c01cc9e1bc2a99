/*
 * Drives a whole Lookout window without a screen: menu commands, typed fields, mouse drags, files
 * and state chunks go in, and the record set, the cells and the saved bytes are checked. DMX
 * frames travel from the chain's source through the driver to its sink, while the window takes its
 * copy when events and timers are run by hand. Edits end in the window's record set, which the
 * cells and blocks show and which undo steps back. Block edits need field-view mode and then edit
 * mode, so those commands come first.
 */
#include "levels/lookout/lookout_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "foundation/runtime/mouse_state.h"
#include "levels/lookout/field_view.h"
#include "platform/headless/file_panel_headless.h"
#include "ui/dialogs/save_changes_dialog.h"
#include "ui/menus/menu.h"
#include "ui/menus/menu_bar.h"
#include "tests/support/chunk_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/file_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/rec_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lookout_win_test {

namespace {

using engine_test::Chain;
using engine_test::ManualHost;
using module_test::RunDueTimers;

// Answers the save-changes question as told and counts the file errors.
class Lookout final : public CLookoutWin {
 public:
  using CLookoutWin::CLookoutWin;
  // Replaces the dialog, so a test runs without waiting for a user. The count proves that a
  // question was asked, or that a refused file led to none.
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  void ShowFileError(std::string_view text) override { file_errors.emplace_back(text); }

  // Not saving is the preset answer, so a modified document gives way to an opened file unless a
  // test sets another answer.
  uint32_t answer = CSaveChangesDialog::kAnswerDontSave;
  int asked = 0;
  std::vector<std::string> file_errors;  // the file messages, as shown
};

class LookoutWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    // Commands write their choice into the shared default options, as the radix test shows, so
    // they are reset before the window is built from them and again after the test.
    CLookoutWin::DefaultOptions() = {};
    made = std::make_unique<Lookout>(&owner, nullptr, &host, &driver);
  }
  void TearDown() override {
    made.reset();
    CLookoutWin::DefaultOptions() = {};
    window_support::WindowTest::TearDown();
  }

  // One frame through the driver, as the worker sends it; the main thread
  // then takes what was noted.
  void Send(const std::vector<uint8_t>& slots) {
    {
      // The lock covers only the sending and is released at the end of the inner block, before
      // events are delivered on this thread.
      LHostLock lock(host);
      chain.source.Send(std::span<const uint8_t>(slots.data(), slots.size()));
    }
    host.DeliverEvents();
    RunDueTimers();
  }
  void Command(const char* id) {
    // A one-item menu is enough: the selection message carries the command id, and an empty return
    // means the window has taken it.
    LMenu menu(nullptr, "Lookout");
    LMenuItem item(&menu, "Item", id);
    EXPECT_TRUE(made->Handle(LMessage(LMenuItem_Selected, &item, made.get())).IsEmpty()) << id;
  }
  // Channels count from 1 and run row by row: with 3 columns channel 5 is at column 1, row 1. The
  // list prepares the cell for that position, so read from the reference before asking for another
  // channel.
  CLookoutCell& Cell(int32_t channel) {
    const int32_t cols = made->List().Columns();
    auto* cell = static_cast<CLookoutCell*>(made->List().PrepareCellAt({(channel - 1) % cols, (channel - 1) / cols}));
    EXPECT_NE(cell, nullptr);
    return *cell;
  }
  std::string Value(int32_t channel) { return Cell(channel).ValueText().Text(); }
  std::string Patch(int32_t channel) { return Cell(channel).PatchField().NumText().ToString(); }
  // The live cell of a channel (made live by focusing it).
  CLookoutCell& LiveCell(CCellListPane& list, CLPoint position) {
    // The order matters: the window is selected, the list asks for the focus, and then the cell is
    // focused. IsLive proves that the returned frame belongs to this position and is not the
    // drawing prototype.
    made->SelectWindow();
    list.RequestFocus();
    list.FocusCellAt(position);
    CCellListPane::CellRef ref(list, position, true);
    EXPECT_TRUE(ref.IsLive());
    return *static_cast<CLookoutCell*>(ref.Frame());
  }

  // Members are built top down and destroyed in reverse: the driver needs the host, the chain
  // needs both, and the window, declared last, does not outlive what it points to.
  window_support::WindowOwner owner;
  ManualHost host;
  CMonDriver driver{nullptr, &host};
  Chain chain{host, driver};
  std::unique_ptr<Lookout> made;
};

std::vector<int32_t> Cells(const LRec& block) {
  const auto items = block.I32Items(kFvBlockCells);
  return {items.begin(), items.end()};
}

// Padding to 512 slots makes a full frame, which lets a test compare the sink's last frame with
// the same call.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> first) {
  std::vector<uint8_t> slots(first);
  slots.resize(512, 0);
  return slots;
}

TEST_F(LookoutWin, RadixNamesAndPatchFieldsFollowTheirCommands) {
  Send(Bytes({0, 5, 255, 128}));
  EXPECT_EQ(Value(2), "5");
  Command("CLkoCmd_LkoHex");
  EXPECT_EQ(Value(1), "0");
  EXPECT_EQ(Value(2), "05");
  EXPECT_EQ(Value(3), "ff");
  Command("CLkoCmd_LkoPct");
  EXPECT_EQ(Value(4), "50");
  EXPECT_EQ(CLookoutWin::DefaultOptions().radix, LookoutRadix::kPercent) << "new windows take the last radix";

  FvSetName(nullptr, made->Set(), 0, LStr("Wash"));
  EXPECT_FALSE(Cell(1).NameField().IsVisible());
  Command("CLkoCmd_LkoName");
  EXPECT_TRUE(Cell(1).NameField().IsVisible());
  EXPECT_EQ(Cell(1).NameField().GetText(), "Wash");
  Command("CLkoCmd_LkoName");
  EXPECT_FALSE(Cell(1).NameField().IsVisible());

  EXPECT_FALSE(Cell(1).PatchField().IsVisible());
  Command("CLkoCmd_LkoPatch");
  EXPECT_TRUE(Cell(1).PatchField().IsVisible());
  EXPECT_EQ(Patch(1), "") << "'uspt' with no 'ichs' maps every channel to itself";
  // Channel and slot count from 0 here: channel 0 with slot 3 appears as 4 in the field of channel
  // 1. Channel 2 stays blank because it still maps to itself.
  FvSetInputSlot(nullptr, made->Set(), 0, 3);
  EXPECT_EQ(Patch(1), "4");
  EXPECT_EQ(Patch(2), "");
  // FvSetInputSlot was given no window and left no undo step, so the newest step is still the
  // patch command.
  ASSERT_TRUE(made->UndoQueue().Replay(false));  // the patch command is undone
  EXPECT_EQ(made->Set()->GetU8(kFvSetPatch), 0);
  EXPECT_FALSE(Cell(1).PatchField().IsVisible());
}

TEST_F(LookoutWin, NamesAndPatchInputsAreTypedIntoTheCells) {
  Command("CLkoCmd_LkoName");
  Command("CLkoCmd_LkoPatch");
  CLookoutCell& cell = LiveCell(made->List(), {1, 0});  // channel 2
  cell.NameField().SetText("A name longer than eleven");
  LMessage(LEditText_Change, &cell.NameField(), &cell).Send();
  // Names are cut to eleven characters, spaces included: "A name long" is 1 + 1 + 4 + 1 + 4.
  EXPECT_EQ(FvName(*made->Set(), 1).ToString(), "A name long");
  // The field counts from 1 and the record from 0, so 7 is stored as 6. Storing channel 2 also
  // fills the entry before it with its own slot, which gives two items.
  cell.PatchField().SetValue(7.0F);
  LMessage(CNumVol_Fix, &cell.PatchField(), &cell).Send();
  EXPECT_EQ(FvInputSlot(*made->Set(), 1), 6);
  EXPECT_EQ(made->Set()->ItemCount(kFvSetInputs), 2U) << "channel 1 keeps the identity";
  EXPECT_TRUE(made->HasUnsavedDocument());
  // Undo runs newest first: the patch input returns to channel 2's own slot, 1, and the next step
  // takes back the name.
  ASSERT_TRUE(made->UndoQueue().Replay(false));
  EXPECT_EQ(FvInputSlot(*made->Set(), 1), 1);
  ASSERT_TRUE(made->UndoQueue().Replay(false));
  EXPECT_EQ(FvName(*made->Set(), 1).ToString(), "");
}

TEST_F(LookoutWin, ChannelNamesTravelThroughASetFile) {
  file_test::TempTree tree;
  FvSetName(nullptr, made->Set(), 0, LStr("Front L"));
  FvSetName(nullptr, made->Set(), 9, LStr("Back"));
  ASSERT_TRUE(made->NameSuite().WriteSetFile(tree.Location("names.sel")));
  Lookout other(&owner, nullptr, &host, nullptr);
  // Channel 5 has no name in the file. Its name has to vanish on loading, which a merge of the two
  // lists would not do.
  FvSetName(nullptr, other.Set(), 4, LStr("Gone"));
  ASSERT_TRUE(other.NameSuite().ReadSetFile(tree.Location("names.sel"), false));
  EXPECT_EQ(FvName(*other.Set(), 0).ToString(), "Front L");
  EXPECT_EQ(FvName(*other.Set(), 9).ToString(), "Back");
  EXPECT_EQ(FvName(*other.Set(), 4).ToString(), "") << "a loaded file replaces every name";
  EXPECT_TRUE(other.HasUnsavedDocument());
}

TEST_F(LookoutWin, PatchedChannelsShowTheirInputSlots) {
  LRecRef(made->Set()).SetU8(nullptr, kFvSetPatch, 1);
  FvSetInputSlot(nullptr, made->Set(), 0, 3);    // channel 1 shows slot 4
  FvSetInputSlot(nullptr, made->Set(), 1, 600);  // channel 2: past any frame
  Send(Bytes({10, 20, 30, 40}));
  EXPECT_EQ(made->DrawnFrame().Length(), CDmxFrame::kMaxLength);
  EXPECT_EQ(made->DrawnFrame()[1], 40);
  EXPECT_EQ(made->DrawnFrame()[2], 0);
  EXPECT_EQ(made->DrawnFrame()[3], 30);
  EXPECT_EQ(made->List().Value(0), 40);
  // The output passes unchanged.
  EXPECT_EQ(chain.sink.Last().slots, Bytes({10, 20, 30, 40}));
}

TEST_F(LookoutWin, ListTakesAsManyColumnsAsWholeCellsFit) {
  CLookoutList& list = made->List();
  const int32_t cell = list.CellWidth();
  ASSERT_GT(cell, 0);
  CLRect frame = list.Frame();
  // Three and a half cells wide: the half cell is dropped, and 512 channels in 3 columns need 171
  // rows.
  frame.right = frame.left + cell * 7 / 2;
  list.SetFrame(frame);
  list.FitColumns();
  EXPECT_EQ(list.Columns(), 3);
  EXPECT_EQ(list.Rows(), 171);
}

TEST_F(LookoutWin, StateChunkReadsBackIntoANewWindow) {
  // Each command moves one option off its default, so a field left out of the chunk would show up
  // as a difference after reading.
  Command("CLkoCmd_LkoHex");
  Command("CLkoCmd_LkoLarg");
  Command("CLkoCmd_LkoMtr");
  Command("CLkoCmd_LkoName");
  Command("CLkoCmd_FvMode");
  LRec* block = FvAppendBlock(nullptr, made->Set());
  FvResize(nullptr, block, 2, 1);
  FvSetCell(nullptr, block, 1, 0, 7);
  FvSetName(nullptr, made->Set(), 6, LStr("Seven"));

  const auto state = [](CLookoutWin& window) {
    LGrowBuffer<uint8_t> buffer;
    LMemStrm stream(buffer);
    {
      LChunkWriter parent(stream, FourCC("MODL"));
      window.WriteChunk(parent);
    }
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Length());
  };
  const std::vector<uint8_t> written = state(*made);
  // 'LKOT': radix 2, size 150, meter off, field-view mode on, no picture,
  // names on.
  const uint8_t kState[] = {'L', 'K', 'O', 'T', 0, 0, 0, 11, 0, 2, 0, 150, 0, 0, 0, 1, 0, 0, 1, 0};
  // The first 8 bytes are the parent's tag and length. Of kState 19 bytes are compared: 4 of tag,
  // 4 of length and the 11 the length counts; the last one lies past that count.
  ASSERT_GE(written.size(), 8 + sizeof kState);
  EXPECT_TRUE(std::equal(std::begin(kState), std::begin(kState) + 19, written.begin() + 8));

  // Without this reset the new window would start with the options just chosen, and the comparison
  // could hold even if nothing were read.
  CLookoutWin::DefaultOptions() = {};
  Lookout copy(&owner, nullptr, &host, nullptr);
  LMemStrm stream(written);
  LChunkReader parent(stream);
  copy.ReadChunk(parent);
  EXPECT_EQ(copy.Options(), made->Options());
  EXPECT_TRUE(copy.IsFieldViewMode());
  EXPECT_EQ(rec_test::Describe(copy.Set()), rec_test::Describe(made->Set()));
  EXPECT_FALSE(copy.HasUnsavedDocument());
  EXPECT_EQ(state(copy), written);
}

TEST_F(LookoutWin, DocumentSavesOpensAndRefusesWhatItCannotRead) {
  file_test::TempTree tree;
  LRec* block = FvAppendBlock(made.get(), made->Set());
  FvResize(made.get(), block, 3, 2);
  FvSetCell(made.get(), block, 2, 1, 12);
  EXPECT_TRUE(made->HasUnsavedDocument());
  ASSERT_TRUE(made->SaveDocument(tree.Location("x.dfv")));
  EXPECT_FALSE(made->HasUnsavedDocument());
  const std::string saved = file_test::ReadFile(tree.Path("x.dfv"));

  Lookout other(&owner, nullptr, &host, nullptr);
  ASSERT_TRUE(other.TakeFile(tree.Location("x.dfv")));
  EXPECT_EQ(rec_test::Describe(other.Set()), rec_test::Describe(made->Set()));
  EXPECT_EQ(other.DocumentPath(), tree.Location("x.dfv"));
  EXPECT_EQ(other.DocName().ToString(), "x.dfv");
  EXPECT_FALSE(other.UndoQueue().Buffer().CanUndo()) << "opening clears the undo history";

  // Neither form: declined, nothing changes.
  tree.WriteFile("notes.txt", "no field view here");
  FvSetName(&other, other.Set(), 0, LStr("changed"));
  const std::string before = rec_test::Describe(other.Set());
  // The document is modified at this point, yet no question comes: the file is examined before the
  // user is asked, so an unreadable one disturbs nobody.
  EXPECT_FALSE(other.TakeFile(tree.Location("notes.txt")));
  EXPECT_FALSE(other.OpenDocument(tree.Location("notes.txt")));
  EXPECT_EQ(rec_test::Describe(other.Set()), before);
  EXPECT_TRUE(other.HasUnsavedDocument());
  EXPECT_EQ(other.DocumentPath(), tree.Location("x.dfv"));
  EXPECT_EQ(other.asked, 0);

  // A modified document asks first; a cancelled question keeps it.
  other.answer = CSaveChangesDialog::kAnswerCancel;
  // True means only that the file is one the window takes, not that it was opened. The cancelled
  // question leaves the changed record as it was.
  EXPECT_TRUE(other.TakeFile(tree.Location("x.dfv")));
  EXPECT_EQ(other.asked, 1);
  EXPECT_EQ(rec_test::Describe(other.Set()), before);
  EXPECT_FALSE(other.CanClose());

  // A save that cannot be made says so and leaves the old file whole.
  tree.WriteFile("folder-is-a-file", "x");
  // A plain file sits where the path needs a folder, so the save must fail. The count of one error
  // also shows that the declined files before it raised no message.
  EXPECT_FALSE(other.SaveDocument(tree.Location("folder-is-a-file/x.dfv")));
  ASSERT_EQ(other.file_errors.size(), 1u);
  EXPECT_NE(other.file_errors[0].find("folder-is-a-file/x.dfv"), std::string::npos) << other.file_errors[0];
  EXPECT_TRUE(other.HasUnsavedDocument());
  EXPECT_EQ(file_test::ReadFile(tree.Path("x.dfv")), saved);
}

TEST_F(LookoutWin, MenusFollowTheOptionsAndTheModes) {
  LMenuBar bar(nullptr, LResKey("LOOKOUT"));
  // The menu is asked afresh on every call: states are cleared, the window marks them in answer to
  // the ready message, and only then are they applied to the items.
  const auto ready = [&] {
    bar.ResetStates();
    made->Handle(LMessage(LMenuBar_Ready, &bar, made.get()));
    bar.ApplyStates();
  };
  const auto item = [&](const char* command) {
    LMenuItem* found = nullptr;
    bar.ForEachItem([&](LMenuItem& each) {
      if (each.HasCommand(command)) found = &each;
    });
    EXPECT_NE(found, nullptr) << command;
    return found;
  };
  ready();
  EXPECT_TRUE(item("CLkoCmd_LkoDec")->IsChecked());
  EXPECT_TRUE(item("CLkoCmd_LkoMtr")->IsChecked());
  EXPECT_TRUE(item("CLkoCmd_LkoSmal")->IsChecked());
  EXPECT_FALSE(item("CLkoCmd_LkoName")->IsChecked());
  EXPECT_FALSE(item("CLkoCmd_FvEdit")->IsEnabled());
  EXPECT_FALSE(item("CAppCmd_Create")->IsEnabled());
  Command("CLkoCmd_LkoHuge");
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  // The size commands exclude each other, so choosing huge clears small. Create becomes available
  // once field-view mode and edit mode are both on.
  ready();
  EXPECT_TRUE(item("CLkoCmd_LkoHuge")->IsChecked());
  EXPECT_FALSE(item("CLkoCmd_LkoSmal")->IsChecked());
  EXPECT_TRUE(item("CLkoCmd_FvMode")->IsChecked());
  EXPECT_TRUE(item("CLkoCmd_FvEdit")->IsChecked());
  ASSERT_TRUE(item("CAppCmd_Create")->IsEnabled());
  Command("CAppCmd_Create");
  EXPECT_EQ(made->Set()->ItemCount(kFvSetBlocks), 1U);
  EXPECT_TRUE(made->HasUnsavedDocument());
}


// A legacy field view: one block "Front" of channels 1, 2, 3 at 16384/49152.
const uint8_t kLegacyDfv[] = {
    'Z', 'O', 'Z', 'O', 0, 0, 0, 66,
    'D', 'M', 'F', 'V',
    'L', 'I', 'S', 'T', 0, 0, 0, 54,
    'B', 'L', 'C', 'S',
    'Z', 'O', 'Z', 'O', 0, 0, 0, 42,
    'B', 'L', 'C', 'K',
    'N', 'A', 'M', 'E', 0, 0, 0, 4,
    'F', 'O', 'H', 0x00,
    'C', 'H', 'A', 'N', 0, 0, 0, 6,
    0x00, 0x01, 0x00, 0x02, 0x00, 0x03,
    'P', 'A', 'R', 'M', 0, 0, 0, 4,
    0x40, 0x00,  // a quarter across
    0xC0, 0x00,  // three quarters down
};

// Adds what the block tests share: the lookup of a block's frame by its index in the set, and a
// resize made with the edit calls of a drag. Switching to field-view and edit mode is left to the
// tests, and ResizeTo needs both, since BeginEdit refuses outside edit mode.
class LookoutFieldView : public LookoutWin {
 protected:
  CFvViewFrame& View() { return made->FieldView(); }
  CFvBlock& Block(uint32_t n) {
    CFvBlock* block = View().BlockOf(made->Set()->Item(kFvSetBlocks, n));
    EXPECT_NE(block, nullptr);
    return *block;
  }
  static CLPoint Centre(const CLRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Drags the bottom-right corner of block n until the grid shows cols x rows.
  void ResizeTo(uint32_t n, int32_t cols, int32_t rows) {
    CFvBlock& block = Block(n);
    const CLRect frame = block.Frame();
    const CLPoint target = block.SizeFor(cols, rows);
    // Right and bottom lie just outside the frame, so the last pixel that can be grabbed is one
    // less.
    const CLPoint corner{frame.right - 1, frame.bottom - 1};
    ASSERT_TRUE(View().BeginEdit(corner));
    // A block keeps its centre while it is resized, so a pointer step counts twice. Half the size
    // difference is therefore enough, and the added quarter cell becomes half a cell of margin.
    // With cells 40 wide, going from 1 to 3 columns moves the corner 40 + 10 and widens the block
    // by 100, which holds 2 more columns and not 3.
    View().EditTo({corner.x + (target.x - static_cast<int32_t>(frame.Width())) / 2 + block.Grid().CellWidth() / 4,
                   corner.y + (target.y - static_cast<int32_t>(frame.Height())) / 2 + block.Grid().CellHeight() / 4});
    View().EndEdit();
  }
};

TEST_F(LookoutFieldView, BlockIsMadeMovedResizedSavedAndReopened) {
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  Command("CAppCmd_Create");
  ASSERT_EQ(View().BlockCount(), 1U);
  LRec* record = made->Set()->Item(kFvSetBlocks, 0);

  // Moving: the grab in the grid's area keeps its offset from the centre.
  const CLRect frame = Block(0).Frame();
  // The grid's frame is relative to the block, so it is moved by the block's corner before a point
  // in it is used as a view position.
  CLRect grid = Block(0).Grid().Frame();
  grid.Offset(frame.left, frame.top);
  const CLPoint grab = Centre(grid);
  const CLRect area = View().Frame();
  ASSERT_TRUE(View().BeginEdit(grab));
  View().EditTo({grab.x - 60, grab.y + 40});
  View().EndEdit();
  const CLPoint centre = Centre(frame);
  // Positions are stored as the centre's share of the view, not in pixels. In a view 600 wide a
  // centre moved from 300 to 240 gives 0.4.
  EXPECT_FLOAT_EQ(record->GetFloat(kFvBlockPosH), static_cast<float>(centre.x - 60) / area.Width());
  EXPECT_FLOAT_EQ(record->GetFloat(kFvBlockPosV), static_cast<float>(centre.y + 40) / area.Height());
  EXPECT_EQ(Centre(Block(0).Frame()), View().CentreOf(*record));

  ResizeTo(0, 3, 2);
  EXPECT_EQ(FvCols(*record), 3);
  EXPECT_EQ(FvRows(*record), 2);
  EXPECT_EQ(Block(0).Grid().Columns(), 3);
  EXPECT_EQ(Block(0).Grid().Rows(), 2);
  // Channels typed into the cells' entries, as in edit mode.
  for (int32_t i = 0; i < 4; ++i) {
    // Index i runs row by row through 3 columns, so i = 3 lands at column 0, row 1 and gets
    // channel 14.
    CLookoutCell& cell = LiveCell(Block(0).Grid(), {i % 3, i / 3});
    ASSERT_TRUE(cell.ChannelEntry().IsVisible());
    cell.ChannelEntry().SetValue(static_cast<float>(11 + i));
    LMessage(CNumVol_Fix, &cell.ChannelEntry(), &cell).Send();
  }
  // The grid has six cells, but the list ends after the last used one, at four.
  EXPECT_EQ(Cells(*record), (std::vector<int32_t>{11, 12, 13, 14}));
  Command("CLkoCmd_FvEdit");  // out of edit mode: numbers, no entries
  // Cells past 'chns' are empty: no number, no meter.
  auto* empty = static_cast<CLookoutCell*>(Block(0).Grid().PrepareCellAt({2, 1}));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->ChannelEntry().IsVisible());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ChannelText().Text(), "");
  EXPECT_FALSE(empty->Meter().IsVisible());
  auto* used = static_cast<CLookoutCell*>(Block(0).Grid().PrepareCellAt({0, 1}));
  EXPECT_EQ(used->ChannelText().Text(), "14");

  file_test::TempTree tree;
  ASSERT_TRUE(made->SaveDocument(tree.Location("x.dfv")));
  Lookout reopened(&owner, nullptr, &host, nullptr);
  ASSERT_TRUE(reopened.TakeFile(tree.Location("x.dfv")));
  EXPECT_EQ(rec_test::Describe(reopened.Set()), rec_test::Describe(made->Set()));
  ASSERT_EQ(reopened.FieldView().BlockCount(), 1U);
  ASSERT_TRUE(reopened.SaveDocument(tree.Location("y.dfv")));
  EXPECT_EQ(file_test::ReadFile(tree.Path("y.dfv")), file_test::ReadFile(tree.Path("x.dfv")));
}

TEST_F(LookoutFieldView, CollapsingABlockRemovesItAndUndoBringsItBack) {
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  Command("CAppCmd_Create");
  ResizeTo(0, 2, 2);
  const std::string before = rec_test::Describe(made->Set());
  const CLRect frame = Block(0).Frame();
  ASSERT_TRUE(View().BeginEdit({frame.right - 1, frame.bottom - 1}));
  // The corner travels to the centre, half the width, and counts twice, so the width shrinks to
  // almost nothing while the height stays. A grid without columns removes the block when the edit
  // ends.
  View().EditTo({Centre(frame).x, frame.bottom - 1});  // no column left, the rows kept
  View().EndEdit();
  EXPECT_EQ(made->Set()->ItemCount(kFvSetBlocks), 0U);
  EXPECT_EQ(View().BlockCount(), 0U);
  ASSERT_TRUE(made->UndoQueue().Replay(false));
  EXPECT_EQ(rec_test::Describe(made->Set()), before);
  ASSERT_EQ(View().BlockCount(), 1U);
  EXPECT_EQ(Block(0).Grid().Columns(), 2);
}

TEST_F(LookoutFieldView, OnlyEditModeEditsAndGridSizesAreBounded) {
  Command("CLkoCmd_FvMode");
  LRec* record = FvAppendBlock(nullptr, made->Set());
  ASSERT_EQ(View().BlockCount(), 1U);
  const CLRect frame = Block(0).Frame();
  // The point is inside the block, so only the missing edit mode can be the cause of the refusal.
  EXPECT_FALSE(View().BeginEdit(Centre(frame)));
  Command("CLkoCmd_FvEdit");
  EXPECT_FALSE(View().BeginEdit({frame.right + 5, frame.bottom + 5})) << "outside every block";
  // A crafted size never builds more than 512 x 512 cells.
  record->SetSlotRaw(kFvBlockCols, 100000);
  FvSetName(nullptr, made->Set(), 0, LStr("redraw"));
  EXPECT_LE(Block(0).Grid().Columns(), kFieldViewMaxDiv);
}

TEST_F(LookoutFieldView, CellCommandsActOnTheSelectedCellsOfABlock) {
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  LRec* record = FvAppendBlock(nullptr, made->Set());
  FvResize(nullptr, record, 3, 2);
  // The cells hold 1 to 6, three to a row, and 0 stands for an empty cell, so the shift below can
  // be followed by its numbers.
  for (int32_t i = 0; i < 6; ++i) FvSetCellAt(nullptr, record, i, i + 1);
  LMenuBar bar(nullptr, LResKey("LOOKOUT"));
  const auto enabled = [&](const char* command) {
    bar.ResetStates();
    made->Handle(LMessage(LMenuBar_Ready, &bar, made.get()));
    bar.ApplyStates();
    bool on = false;
    bar.ForEachItem([&](LMenuItem& each) {
      if (each.HasCommand(command)) on = each.IsEnabled();
    });
    return on;
  };
  EXPECT_FALSE(enabled("cFvInsR")) << "no cell selected";
  CLRegion cells = CLRegion::Create(CLRect{0, 0, 1, 2});  // the first column
  Block(0).Grid().SetSelection(cells);
  ASSERT_TRUE(enabled("cFvInsR"));
  Command("cFvInsR");
  // In each row the cells move right from the selected one and the last drops out: 1 2 3 becomes 0
  // 1 2, and 4 5 6 becomes 0 4 5.
  EXPECT_EQ(Cells(*record), (std::vector<int32_t>{0, 1, 2, 0, 4, 5}));
  ASSERT_TRUE(made->UndoQueue().Replay(false)) << "one step for every selected cell";
  EXPECT_EQ(Cells(*record), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  Command("CLkoCmd_FvEdit");
  EXPECT_TRUE(Block(0).Grid().Selection().IsNull()) << "leaving edit mode clears the selection";
}

TEST_F(LookoutFieldView, LegacyFileOpensAsAOneRowBlockWhereItWas) {
  file_test::TempTree tree;
  tree.WriteFile("old.dfv", std::string(reinterpret_cast<const char*>(kLegacyDfv), sizeof kLegacyDfv));
  Command("CLkoCmd_FvMode");
  ASSERT_TRUE(made->OpenDocument(tree.Location("old.dfv")));
  ASSERT_EQ(View().BlockCount(), 1U);
  const LRec* record = made->Set()->Item(kFvSetBlocks, 0);
  EXPECT_EQ(FvCols(*record), 3);
  EXPECT_EQ(FvRows(*record), 1);
  // The file stores each position as a 16-bit part of 65536: 16384 gives 0.25 and 49152 gives
  // 0.75. The three channels become three columns in one row.
  EXPECT_FLOAT_EQ(record->GetFloat(kFvBlockPosH), 0.25F);
  EXPECT_FLOAT_EQ(record->GetFloat(kFvBlockPosV), 0.75F);
  EXPECT_EQ(Block(0).Grid().Columns(), 3);
  EXPECT_EQ(Block(0).Label().Text(), "FOH");
  const CLRect area = View().Frame();
  EXPECT_EQ(Centre(Block(0).Frame()).x, static_cast<int32_t>(std::lround(area.Width() * 0.25)) + 0);
  EXPECT_FALSE(made->HasUnsavedDocument());
}

TEST_F(LookoutFieldView, CellsShowTheSteadyInputAtOnceWhateverGaveThemTheirChannel) {
  Command("CLkoCmd_FvMode");
  Send(Bytes({10, 20, 255, 40}));  // from now on the input holds steady
  Command("CLkoCmd_FvEdit");
  Command("CAppCmd_Create");
  ResizeTo(0, 2, 1);
  CFvGridList& grid = Block(0).Grid();
  LRec* const record = made->Set()->Item(kFvSetBlocks, 0);
  // What a cell shows: the live frame where the user works, else the
  // prototype as it draws the cell.
  const auto shown = [&](CFvGridList& list, CLPoint position) {
    CCellListPane::CellRef ref(list, position, true);
    auto* cell = ref.IsLive() ? static_cast<CLookoutCell*>(ref.Frame())
                              : static_cast<CLookoutCell*>(list.PrepareCellAt(position));
    return std::pair<std::string, int32_t>(cell->ValueText().Text(), cell->Meter().Level());
  };
  // A channel fixed in a cell's entry, as the entry reports a typed one.
  const auto type_channel = [&](CLPoint position, int32_t channel) {
    CLookoutCell& cell = LiveCell(grid, position);
    ASSERT_TRUE(cell.ChannelEntry().IsVisible());
    cell.ChannelEntry().SetValue(static_cast<float>(channel));
    LMessage(CNumVol_Fix, &cell.ChannelEntry(), &cell).Send();
  };

  type_channel({0, 0}, 3);
  type_channel({1, 0}, 3);
  ASSERT_EQ(Cells(*record), (std::vector<int32_t>{3, 3}));
  // No frame was sent since the channels were typed, so 255 can come only from the input the
  // window already had.
  EXPECT_EQ(shown(grid, {0, 0}), (std::pair<std::string, int32_t>("255", 255)));
  EXPECT_EQ(shown(grid, {1, 0}), (std::pair<std::string, int32_t>("255", 255)));
  // Two cells of one channel both follow it.
  Send(Bytes({10, 20, 128, 40}));
  // Time moves 1 ms at a step so that a timer falling due on the way runs at its own moment, and
  // 40 ms take the test past the next redraw.
  for (int ms = 0; ms < 40; ++ms) {  // the next redraw
    host.Advance(1);
    RunDueTimers();
  }
  EXPECT_EQ(shown(grid, {0, 0}).first, "128");
  EXPECT_EQ(shown(grid, {1, 0}).first, "128");

  type_channel({1, 0}, 4);
  EXPECT_EQ(shown(grid, {1, 0}).first, "40");
  // The undo returns the cell to channel 3 and to that channel's present value, 128, not to the
  // 255 it showed first.
  ASSERT_TRUE(made->UndoQueue().Replay(false));
  ASSERT_EQ(Cells(*record), (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(shown(grid, {1, 0}).first, "128") << "undone";

  // A field view opened from a file: every cell at once.
  file_test::TempTree tree;
  tree.WriteFile("old.dfv", std::string(reinterpret_cast<const char*>(kLegacyDfv), sizeof kLegacyDfv));
  Command("CLkoCmd_FvEdit");
  // The open command asks through the file panel, so a scripted user picks the file. Reset takes
  // the script away again, because the panel is shared outside this test.
  platform::headless::HeadlessFilePanel().SetUser([&](const platform::FilePanelRequest&) {
    return platform::FilePanelAnswer{true, tree.Path("old.dfv"), 0};
  });
  // The edits above left the document modified; the preset answer, not to save, lets the open go
  // on.
  Command("LStdCmd_Open");
  platform::headless::HeadlessFilePanel().Reset();
  // Opening replaces the set, so the block and its record are looked up again rather than used
  // through the earlier references.
  ASSERT_EQ(View().BlockCount(), 1U);
  ASSERT_EQ(Cells(*made->Set()->Item(kFvSetBlocks, 0)), (std::vector<int32_t>{1, 2, 3}));
  for (const auto& [x, value] : {std::pair<int32_t, const char*>{0, "10"}, {1, "20"}, {2, "128"}}) {
    EXPECT_EQ(shown(Block(0).Grid(), {x, 0}).first, value) << "cell " << x;
  }
}

TEST_F(LookoutWin, SelectionSetsComeBackWithTheStateAndTheRecordKeepsTheNames) {
  const auto state = [](CLookoutWin& window) {
    LGrowBuffer<uint8_t> buffer;
    LMemStrm stream(buffer);
    {
      LChunkWriter parent(stream, FourCC("MODL"));
      window.WriteChunk(parent);
    }
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Length());
  };
  const auto has_suite = [](const std::vector<uint8_t>& bytes) {
    const uint8_t tag[] = {'S', 'E', 'L', 'S'};
    return std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag)) != bytes.end();
  };
  FvSetName(nullptr, made->Set(), 2, LStr("Three"));
  EXPECT_FALSE(has_suite(state(*made))) << "no sets, no 'SELS'";

  CSelSetList& sets = made->NameSuite().Sets();
  sets.InsertNew(0);
  sets.SetName(0, "Stage left");
  sets.SetChannels(0, CLRegion::Create(CLRect{0, 0, 4, 1}));
  const std::vector<uint8_t> written = state(*made);
  ASSERT_TRUE(has_suite(written));

  Lookout copy(&owner, nullptr, &host, nullptr);
  // The copy starts with a name of its own on channel 8. Reading must remove it, so the state
  // replaces the names and does not add to them.
  FvSetName(nullptr, copy.Set(), 7, LStr("Old"));
  LMemStrm stream(written);
  LChunkReader parent(stream);
  copy.ReadChunk(parent);
  ASSERT_EQ(copy.NameSuite().Sets().Count(), 1);
  EXPECT_EQ(copy.NameSuite().Sets().GetName(0).ToString(), "Stage left");
  EXPECT_EQ(copy.NameSuite().Sets().GetChannels(0), sets.GetChannels(0));
  EXPECT_EQ(FvName(*copy.Set(), 2).ToString(), "Three");
  EXPECT_EQ(FvName(*copy.Set(), 7).ToString(), "");
  EXPECT_FALSE(copy.HasUnsavedDocument());
  EXPECT_EQ(state(copy), written);
}

TEST_F(LookoutFieldView, BlockNamesAreTypedInEditModeAndUndone) {
  Command("CLkoCmd_FvMode");
  LRec* record = FvAppendBlock(nullptr, made->Set());
  // Set without a window, this name leaves no undo step, so the one undo at the end returns to it
  // and not to an empty name.
  LRecRef(record).SetString(nullptr, kFvBlockName, LStr("Truss"));
  CFvBlock& block = Block(0);
  EXPECT_TRUE(block.Label().IsVisible());
  EXPECT_FALSE(block.NameField().IsVisible());
  EXPECT_EQ(block.Label().Text(), "Truss");

  Command("CLkoCmd_FvEdit");
  ASSERT_TRUE(block.NameField().IsVisible());
  EXPECT_FALSE(block.Label().IsVisible());
  EXPECT_EQ(block.NameField().GetText(), "Truss");
  block.NameField().SetText("Front truss");
  LMessage(LEditText_Change, &block.NameField(), &block).Send();
  EXPECT_EQ(record->GetString(kFvBlockName).ToString(), "Front truss");
  EXPECT_TRUE(made->HasUnsavedDocument());

  Command("CLkoCmd_FvEdit");
  EXPECT_TRUE(block.Label().IsVisible());
  EXPECT_FALSE(block.NameField().IsVisible());
  EXPECT_EQ(block.Label().Text(), "Front truss");
  ASSERT_TRUE(made->UndoQueue().Replay(false));
  EXPECT_EQ(record->GetString(kFvBlockName).ToString(), "Truss");
  EXPECT_EQ(block.Label().Text(), "Truss");
  EXPECT_EQ(block.NameField().GetText(), "Truss");
}

TEST_F(LookoutFieldView, AClickedBlockComesToTheFrontAndKeepsTheOnlySelection) {
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  Command("CAppCmd_Create");
  ResizeTo(0, 3, 2);
  Command("CAppCmd_Create");
  // Both blocks share a centre, so the larger first one lies under this corner as well; the grab
  // works because the newest block is in front.
  ResizeTo(1, 2, 1);
  ASSERT_EQ(View().BlockCount(), 2U);
  CFvBlock& under = Block(0);
  CFvBlock& over = Block(1);
  ASSERT_EQ(View().FrontBlock(), &over) << "the newest block lies on top";
  over.Grid().SetSelection(CLRegion::Create(CLRect{0, 0, 1, 1}));

  // Both share a centre; a grab where only the larger one lies.
  const CLRect frame = under.Frame();
  ASSERT_FALSE(over.Frame().Contains({frame.left + 1, frame.top + 1}));
  ASSERT_TRUE(View().BeginEdit({frame.left + 1, frame.top + 1}));
  View().EndEdit();
  EXPECT_EQ(View().FrontBlock(), &under);
  EXPECT_EQ(View().Children().Last(), static_cast<SSLink*>(&under)) << "drawn last";
  EXPECT_TRUE(over.Grid().Selection().IsNull());
  // The shared centre now grabs the block in front.
  const CLPoint centre = Centre(frame);
  ASSERT_TRUE(View().BeginEdit(centre));
  // Only the block in front moves by 10. The other keeps the old centre, which shows that one grab
  // moves one block even where two overlap.
  View().EditTo({centre.x + 10, centre.y});
  View().EndEdit();
  EXPECT_EQ(Centre(under.Frame()).x, centre.x + 10);
  EXPECT_EQ(Centre(over.Frame()).x, centre.x);

  // A cell of the other block asking for the focus brings that block up.
  LiveCell(over.Grid(), {1, 0});
  EXPECT_EQ(View().FrontBlock(), &over);
  EXPECT_EQ(View().Children().Last(), static_cast<SSLink*>(&over));
}

TEST_F(LookoutFieldView, TheLayoutCountsTheCellsAProposedSizeHolds) {
  Command("CLkoCmd_FvMode");
  FvAppendBlock(nullptr, made->Set());
  CFvBlock& block = Block(0);
  const int32_t cell_w = block.Grid().CellWidth();
  const int32_t cell_h = block.Grid().CellHeight();
  ASSERT_GT(cell_w, 1);
  ASSERT_GT(cell_h, 1);
  struct Case {
    int32_t cols, rows;  // the size of this grid ...
    int32_t dx, dy;      // ... grown by this much
    CLPoint cells;
  };
  // A pixel short loses a whole column and row, sizes below nothing count as 0 and not as
  // negative, and 600 columns are held to kFieldViewMaxDiv.
  const Case cases[] = {
      {3, 2, 0, 0, {3, 2}},
      {3, 2, cell_w - 1, cell_h - 1, {3, 2}},  // part of a cell is no cell
      {3, 2, -1, -1, {2, 1}},
      {1, 1, -cell_w, 0, {0, 1}},
      {0, 0, -100, -100, {0, 0}},
      {600, 1, 0, 0, {kFieldViewMaxDiv, 1}},
  };
  for (const Case& c : cases) {
    const CLPoint size = block.SizeFor(c.cols, c.rows);
    EXPECT_EQ(block.CellsFor(size.x + c.dx, size.y + c.dy), c.cells) << c.cols << " x " << c.rows;
  }
  EXPECT_EQ(block.Grid().Columns(), 1) << "counting leaves the shown grid alone";
  // This ties the calculation to the real layout: the size computed for one cell is the size the
  // shown block has.
  EXPECT_EQ(block.SizeFor(1, 1), (CLPoint{static_cast<int32_t>(block.Frame().Width()),
                                          static_cast<int32_t>(block.Frame().Height())}));
}

TEST_F(LookoutFieldView, GridCellsMakeRoomForNamesAndPatchInputs) {
  Command("CLkoCmd_FvMode");
  LRec* record = FvAppendBlock(nullptr, made->Set());
  FvSetCell(nullptr, record, 0, 0, 1);
  // The height is taken before either field is switched on, so each later difference is the height
  // of one added field.
  const int32_t plain = Block(0).Grid().CellHeight();
  Command("CLkoCmd_LkoName");
  auto* cell = static_cast<CLookoutCell*>(Block(0).Grid().PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  const int32_t named = Block(0).Grid().CellHeight();
  EXPECT_EQ(named - plain, cell->NameField().PrefHeight(0));
  Command("CLkoCmd_LkoPatch");
  // The cell is prepared again because the command changed its layout, and the fields' heights and
  // places are read from it afterwards.
  cell = static_cast<CLookoutCell*>(Block(0).Grid().PrepareCellAt({0, 0}));
  EXPECT_EQ(Block(0).Grid().CellHeight() - named, cell->PatchField().PrefHeight(0));
  // The cell's panes lie inside it, the patch input under the name.
  EXPECT_LE(cell->NameField().Frame().bottom, cell->PatchField().Frame().top);
  EXPECT_LE(cell->PatchField().Frame().bottom, Block(0).Grid().CellHeight());
}

TEST_F(LookoutFieldView, AnEmptyCellKeepsItsEntryWhereTheUsedCellsHaveTheirs) {
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  LRec* record = FvAppendBlock(nullptr, made->Set());
  FvResize(nullptr, record, 2, 1);
  FvSetCell(nullptr, record, 1, 0, 3);
  // Without the meter option both cells would lack a meter and could not differ, so the test would
  // prove nothing.
  ASSERT_TRUE(made->Options().meter);
  const CLRect used = LiveCell(Block(0).Grid(), {1, 0}).ChannelEntry().Frame();
  CLookoutCell& empty = LiveCell(Block(0).Grid(), {0, 0});
  EXPECT_FALSE(empty.Meter().IsVisible());
  // Where the list draws it before the cell comes alive, so a click lands on it.
  EXPECT_EQ(empty.ChannelEntry().Frame(), used);
}

TEST_F(LookoutFieldView, MouseClicksOnABlockReachTheView) {
  std::optional<LMouseState> own_mouse;
  if (!LMouseState::Instance()) own_mouse.emplace();
  LMouseState& mouse = *LMouseState::Instance();
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  Command("CAppCmd_Create");
  LRec* record = made->Set()->Item(kFvSetBlocks, 0);
  CFvBlock& block = Block(0);
  const CLRect frame = block.Frame();
  // View coordinates to the mouse's, whatever the view's offset.
  const CLPoint origin = View().GlobalToLocal({0, 0});
  // GlobalToLocal of the zero point is the shift from global to view coordinates, so subtracting
  // it leads back: with a shift of -30, view position 10 is global 40.
  const auto at = [&](CLPoint p) { return LMousePoint{p.x - origin.x, p.y - origin.y}; };
  const CLPoint grab{frame.left + 1, (frame.top + frame.bottom) / 2};  // the left margin
  // The position is set before the message is sent, since the message carries the mouse state and
  // no point of its own.
  mouse.Update(nullptr, at(grab), 0);
  owner.received.clear();
  owner.origins.clear();
  LMessage(LMouse_Click, &mouse, &block).Send();
  bool captured = false;
  // The two lists run in step, message and sender. The click went to the block, but the request
  // must come from the view, which then handles the drag.
  for (size_t n = 0; n < owner.received.size(); ++n) {
    captured = captured || (owner.received[n] == LPane_ReqCapture && owner.origins[n] == &View());
  }
  ASSERT_TRUE(captured) << "the view asks for the mouse";
  // The captured view gets the rest of the drag.
  mouse.Update(nullptr, at({grab.x - 40, grab.y}), 0);
  LMessage(LMouse_Move, &mouse, &View()).Send();
  LMessage(LMouse_Release, &mouse, &View()).Send();
  EXPECT_EQ(Centre(Block(0).Frame()).x, Centre(frame).x - 40);
  EXPECT_NE(record->GetFloat(kFvBlockPosH), 0.5F);
}

// The name field of a block not being renamed is no cell: grabbed there the
// block moves once the pointer went the drag distance; a click that stays
// put starts renaming, and a field being renamed keeps its clicks.
TEST_F(LookoutFieldView, TheNameFieldMovesTheBlockWhenDraggedAndRenamesItWhenClicked) {
  std::optional<LMouseState> own_mouse;
  if (!LMouseState::Instance()) own_mouse.emplace();
  LMouseState& mouse = *LMouseState::Instance();
  made->SelectWindow();
  Command("CLkoCmd_FvMode");
  Command("CLkoCmd_FvEdit");
  Command("CAppCmd_Create");
  CFvBlock& block = Block(0);
  auto& name = block.NameField();
  ASSERT_TRUE(name.IsVisible());
  const CLPoint origin = View().GlobalToLocal({0, 0});
  const auto at = [&](CLPoint p) { return LMousePoint{p.x - origin.x, p.y - origin.y}; };
  const auto captured = [&] {
    for (size_t n = 0; n < owner.received.size(); ++n) {
      if (owner.received[n] == LPane_ReqCapture && owner.origins[n] == &View()) return true;
    }
    return false;
  };
  const auto press = [&](CLPoint where) {
    // The position comes first and the logs are cleared just before the click, so captured()
    // answers for this press alone.
    mouse.Update(nullptr, at(where), 0);
    owner.received.clear();
    owner.origins.clear();
    LMessage(LMouse_Click, &mouse, &name).Send();
  };
  const auto drag_to = [&](CLPoint where, bool release) {
    mouse.Update(nullptr, at(where), 0);
    LMessage(LMouse_Move, &mouse, &View()).Send();
    if (release) LMessage(LMouse_Release, &mouse, &View()).Send();
  };
  const auto name_point = [&] {
    CLRect field = name.Frame();
    field.Offset(block.Frame().left, block.Frame().top);
    return Centre(field);
  };

  const CLRect before = block.Frame();
  CLPoint grab = name_point();
  press(grab);
  ASSERT_TRUE(captured()) << "the view takes the grab on the name field";
  drag_to({grab.x + 3, grab.y}, false);
  EXPECT_EQ(block.Frame(), before) << "short of the drag distance nothing moves";
  // Once the drag distance is passed the whole way from the grab counts, so the block moves the
  // full 40 and 10 and loses nothing to the threshold.
  drag_to({grab.x + 40, grab.y + 10}, true);
  EXPECT_EQ(Centre(block.Frame()), (CLPoint{Centre(before).x + 40, Centre(before).y + 10}));
  EXPECT_FALSE(name.HasFlags(LPane::kFocused)) << "a move renames nothing";

  const CLRect moved = block.Frame();
  grab = name_point();
  press(grab);
  ASSERT_TRUE(captured());
  // The release comes 2 across and 1 down from the press, short of the drag distance, so it counts
  // as a click.
  drag_to({grab.x + 2, grab.y + 1}, true);
  EXPECT_EQ(block.Frame(), moved);
  // The focus as the application's root gives it to the window that asks.
  for (size_t n = 0; n < owner.received.size(); ++n) {
    // The owner only logs requests, so the focus the name field asked for is given here by hand;
    // the flag checked next depends on it.
    if (owner.received[n] == LPane_ReqFocus) static_cast<LPane*>(owner.origins[n])->ChangeState(LPaneState::kFocus);
  }
  EXPECT_TRUE(name.HasFlags(LPane::kFocused)) << "a click on the name starts renaming";

  press(name_point());
  EXPECT_FALSE(captured()) << "a field being renamed keeps its clicks";
  EXPECT_EQ(block.Frame(), moved);
}

}  // namespace

}  // namespace lookout_win_test
