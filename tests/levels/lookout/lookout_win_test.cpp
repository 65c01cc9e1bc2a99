#include "levels/lookout/lookout_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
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
  uint32_t AskSaveChanges(std::string_view, uint32_t) override {
    ++asked;
    return answer;
  }
  void ShowFileError() override { ++file_errors; }

  uint32_t answer = CSaveChangesDialog::kAnswerDontSave;
  int asked = 0;
  int file_errors = 0;
};

class LookoutWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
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
      LHostLock lock(host);
      chain.source.Send(std::span<const uint8_t>(slots.data(), slots.size()));
    }
    host.DeliverEvents();
    RunDueTimers();
  }
  void Command(const char* id) {
    LMenu menu(nullptr, "Lookout");
    LMenuItem item(&menu, "Item", id);
    EXPECT_TRUE(made->Handle(LMessage(LMenuItem_Selected, &item, made.get())).IsEmpty()) << id;
  }
  CLookoutCell& Cell(int32_t channel) {
    const int32_t cols = made->List().Columns();
    auto* cell = static_cast<CLookoutCell*>(made->List().PrepareCellAt({(channel - 1) % cols, (channel - 1) / cols}));
    EXPECT_NE(cell, nullptr);
    return *cell;
  }
  std::string Value(int32_t channel) { return Cell(channel).ValueText().Text(); }
  std::string Patch(int32_t channel) { return Cell(channel).PatchText().Text(); }

  window_support::WindowOwner owner;
  ManualHost host;
  CMonDriver driver{nullptr, &host};
  Chain chain{host, driver};
  std::unique_ptr<Lookout> made;
};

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
  EXPECT_FALSE(Cell(1).NameText().IsVisible());
  Command("CLkoCmd_LkoName");
  EXPECT_TRUE(Cell(1).NameText().IsVisible());
  EXPECT_EQ(Cell(1).NameText().Text(), "Wash");
  Command("CLkoCmd_LkoName");
  EXPECT_FALSE(Cell(1).NameText().IsVisible());

  EXPECT_FALSE(Cell(1).PatchText().IsVisible());
  Command("CLkoCmd_LkoPatch");
  EXPECT_TRUE(Cell(1).PatchText().IsVisible());
  EXPECT_EQ(Patch(1), "") << "'uspt' with no 'ichs' maps every channel to itself";
  FvSetInputSlot(nullptr, made->Set(), 0, 3);
  EXPECT_EQ(Patch(1), "4");
  EXPECT_EQ(Patch(2), "");
  ASSERT_TRUE(made->UndoQueue().Replay(false));  // the patch command is undone
  EXPECT_EQ(made->Set()->GetU8(kFvSetPatch), 0);
  EXPECT_FALSE(Cell(1).PatchText().IsVisible());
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
  frame.right = frame.left + cell * 7 / 2;
  list.SetFrame(frame);
  list.FitColumns();
  EXPECT_EQ(list.Columns(), 3);
  EXPECT_EQ(list.Rows(), 171);
}

TEST_F(LookoutWin, StateChunkReadsBackIntoANewWindow) {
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
  ASSERT_GE(written.size(), 8 + sizeof kState);
  EXPECT_TRUE(std::equal(std::begin(kState), std::begin(kState) + 19, written.begin() + 8));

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
  EXPECT_FALSE(other.TakeFile(tree.Location("notes.txt")));
  EXPECT_FALSE(other.OpenDocument(tree.Location("notes.txt")));
  EXPECT_EQ(rec_test::Describe(other.Set()), before);
  EXPECT_TRUE(other.HasUnsavedDocument());
  EXPECT_EQ(other.DocumentPath(), tree.Location("x.dfv"));
  EXPECT_EQ(other.asked, 0);

  // A modified document asks first; a cancelled question keeps it.
  other.answer = CSaveChangesDialog::kAnswerCancel;
  EXPECT_TRUE(other.TakeFile(tree.Location("x.dfv")));
  EXPECT_EQ(other.asked, 1);
  EXPECT_EQ(rec_test::Describe(other.Set()), before);
  EXPECT_FALSE(other.CanClose());

  // A save that cannot be made says so and leaves the old file whole.
  tree.WriteFile("folder-is-a-file", "x");
  EXPECT_FALSE(other.SaveDocument(tree.Location("folder-is-a-file/x.dfv")));
  EXPECT_EQ(other.file_errors, 1);
  EXPECT_TRUE(other.HasUnsavedDocument());
  EXPECT_EQ(file_test::ReadFile(tree.Path("x.dfv")), saved);
}

TEST_F(LookoutWin, MenusFollowTheOptionsAndTheModes) {
  LMenuBar bar(nullptr, LResKey("LOOKOUT"));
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

}  // namespace

}  // namespace lookout_win_test
