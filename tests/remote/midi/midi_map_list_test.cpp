// The mapping list: one column per mapping that follows the set's
// insertions, removals and moves, the fields each mode shows, fixed field
// values written back (undoable), and cut, copy and paste of mappings
// within a list and between two MIDI modules.
#include "remote/midi/midi_map_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "foundation/runtime/scrap.h"
#include "platform/headless/clipboard_headless.h"
#include "remote/midi/midi_map.h"
#include "remote/midi/midi_win.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/window_support.h"
#include "ui/menus/menu.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace midi_map_list_test {

namespace {

// Two MIDI windows, each with its own driver, share one host, one window owner and one clipboard,
// so a mapping copied in one can be pasted into the other. The tests act on the lists and then
// check the record set, the cells and the mapping table, which have to agree after each edit.
class MidiMapList : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    MidiMappingSchema();
    MidiMapSetSchema();
    first = std::make_unique<CMidiWin>(&manager, nullptr, &host, &first_driver);
    second = std::make_unique<CMidiWin>(&manager, nullptr, &host, &second_driver);
  }
  void TearDown() override {
    // Both windows hold pointers to the manager, the host and their driver, so they go before the
    // base class tears down and before those members are destroyed.
    first.reset();
    second.reset();
    window_support::WindowTest::TearDown();
  }
  // The DMX channels of a window's mappings, in order.
  static std::vector<int32_t> Channels(CMidiWin& win) {
    std::vector<int32_t> channels;
    for (uint32_t i = 0; i < win.Set()->ItemCount(kMidiMapSetList); ++i) {
      channels.push_back(win.Set()->Item(kMidiMapSetList, i)->GetI32(kMidiMapDmxChannel));
    }
    return channels;
  }
  // Relies on NewMapping appending: the last item is the new one. The fields are written with no
  // window as the first argument, so they add no undo step of their own.
  static void Add(CMidiWin& win, int32_t channel, uint8_t mode = 1) {
    win.NewMapping();
    LRecRef mapping = win.Set()->Item(kMidiMapSetList, win.Set()->ItemCount(kMidiMapSetList) - 1);
    mapping.SetI32(nullptr, kMidiMapDmxChannel, channel);
    mapping.SetU8(nullptr, kMidiMapMode, mode);
  }
  bool Command(CMidiWin& win, const char* command) {
    LMenu menu(nullptr, "Edit");
    LMenuItem item(&menu, "item", command);
    return win.List().DoEditCommand(item);
  }

  engine_test::ManualHost host;
  window_support::WindowOwner manager;
  platform::headless::MemoryClipboard clipboard;
  // Built in place over the memory clipboard, so it must be declared after it and go first.
  std::optional<LScrap> scrap{std::in_place, clipboard};
  CMidiDriver first_driver{nullptr, &host};
  CMidiDriver second_driver{nullptr, &host};
  std::unique_ptr<CMidiWin> first;
  std::unique_ptr<CMidiWin> second;
};

TEST_F(MidiMapList, ColumnsFollowTheMappings) {
  for (const int32_t channel : {1, 2, 3}) Add(*first, channel);
  CMidiMapList& list = first->List();
  EXPECT_EQ(list.Columns(), 3);
  EXPECT_EQ(list.Rows(), 1);
  // Deletes through the record, not through the list, so the list has to learn of it from the set.
  // Channels 1, 2, 3 become 1, 3.
  LRecRef(first->Set()).DeleteItem(nullptr, kMidiMapSetList, 1);
  EXPECT_EQ(list.Columns(), 2);
  auto* cell = static_cast<CMidiMapCell*>(list.PrepareCellAt({1, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->DmxChannel().GetValue(), 3.0f) << "the third became the second";
}

TEST_F(MidiMapList, EachModeShowsItsFields) {
  struct Row {
    uint8_t mode;
    bool controller, note, velocity;
  };
  // Mode 3 takes its velocity from the level and mode 4 its note, so each hides that field. Mode 9
  // is past the last mode: its cell shows none of the three fields and its title is empty.
  const Row rows[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, true},
                      {3, false, true, false}, {4, false, false, true}, {5, false, false, false},
                      {6, false, true, true},  {9, false, false, false}};
  for (const Row& row : rows) Add(*first, 1, row.mode);
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    auto* cell = static_cast<CMidiMapCell*>(first->List().PrepareCellAt({static_cast<int32_t>(i), 0}));
    ASSERT_NE(cell, nullptr);
    const int mode = rows[i].mode;
    EXPECT_EQ(cell->Controller().IsVisible(), rows[i].controller) << mode;
    EXPECT_EQ(cell->Note().IsVisible(), rows[i].note) << mode;
    EXPECT_EQ(cell->Velocity().IsVisible(), rows[i].velocity) << mode;
    EXPECT_TRUE(cell->DmxChannel().IsVisible()) << mode;
    EXPECT_TRUE(cell->MidiChannel().IsVisible()) << mode;
    EXPECT_EQ(cell->ModeSlot().Text(), first->List().ModeTitle(rows[i].mode).View()) << mode;
  }
  EXPECT_TRUE(first->List().ModeTitle(9).IsEmpty());
}

TEST_F(MidiMapList, FixedValuesAreWrittenBackAndUndone) {
  Add(*first, 1, 2);
  CMidiMapList& list = first->List();
  list.FixField(0, 2, 16);  // MIDI channel 16 is stored as 15
  // Field 1 is the DMX channel; 700 is past the last channel and is stored as 512.
  list.FixField(0, 1, 700);
  list.SetMode(0, 3);
  const LRec* mapping = first->Set()->Item(kMidiMapSetList, 0);
  EXPECT_EQ(mapping->GetU8(kMidiMapMidiChannel), 15);
  EXPECT_EQ(mapping->GetI32(kMidiMapDmxChannel), 512);
  EXPECT_EQ(mapping->GetU8(kMidiMapMode), 3);
  EXPECT_EQ(first->Table().EntryAt(0).midi_channel, 15);
  // Undoes the latest edit only: the mode goes from 3 back to 2, while the MIDI channel fixed two
  // edits earlier stays.
  EXPECT_TRUE(first->UndoQueue().Replay(false));
  EXPECT_EQ(mapping->GetU8(kMidiMapMode), 2);
  auto* cell = static_cast<CMidiMapCell*>(list.PrepareCellAt({0, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->MidiChannel().GetValue(), 16.0f);
}

TEST_F(MidiMapList, CutCopyAndPasteMoveMappingsWithinAndBetweenModules) {
  for (const int32_t channel : {10, 20, 30}) Add(*first, channel);
  Add(*second, 99);
  // The arguments are a start and a count: (1, 2) takes channels 20 and 30, and (0, 0) further
  // down selects nothing.
  first->List().SelectMappings(1, 2);
  EXPECT_TRUE(Command(*first, LStdCmd_Copy));
  EXPECT_TRUE(scrap->HasType("org.quorvane.dmpatch"));
  second->List().SelectMappings(0, 1);
  EXPECT_TRUE(Command(*second, LStdCmd_Paste));
  // The paste goes in front of the selected mapping and leaves it there, and the pasted mappings
  // become the selection.
  EXPECT_EQ(Channels(*second), (std::vector<int32_t>{20, 30, 99}));
  EXPECT_EQ(second->List().SelectedMappings(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(second->Table().Count(), 3u);

  first->List().SelectMappings(0, 1);
  EXPECT_TRUE(Command(*first, LStdCmd_Cut));
  EXPECT_EQ(Channels(*first), (std::vector<int32_t>{20, 30}));
  // With nothing selected the paste appends, so channel 10 moves from the front to the end.
  first->List().SelectMappings(0, 0);
  EXPECT_TRUE(Command(*first, LStdCmd_Paste));
  EXPECT_EQ(Channels(*first), (std::vector<int32_t>{20, 30, 10}));
  EXPECT_EQ(first->Table().EntryAt(2).dmx_channel, 10);
  // Cut and paste undo as one step each.
  EXPECT_TRUE(first->UndoQueue().Replay(false));
  EXPECT_TRUE(first->UndoQueue().Replay(false));
  EXPECT_EQ(Channels(*first), (std::vector<int32_t>{10, 20, 30}));
}

}  // namespace

}  // namespace midi_map_list_test
