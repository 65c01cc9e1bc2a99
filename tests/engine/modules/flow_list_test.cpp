/*
 * Drives the list of flow columns with the messages, key events and drop events that a user's
 * actions would cause, then checks both the manager's flows and what the columns show. Pop-up
 * choices are sent as change messages, while module drags are built as bytes and handed to the
 * window's drop listener. MakeChart fills the manager first and then creates the window on it, so
 * a test that calls it again must first destroy the window and remove all flows. Tests on a
 * simulated USB bus must let go of the flows while that bus still exists.
 */
#include "engine/modules/flow_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/modules/flow_chart_win.h"
#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/log.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_folder.h"
#include "foundation/runtime/mouse_state.h"
#include "ui/panes/key_state.h"
#include "ui/panes/ui_root_handler.h"
#include "platform/headless/drag_drop_headless.h"
#include "tests/support/control_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/flow_support.h"
#include "tests/support/module_support.h"
#include "tests/support/usb_support.h"
#include "tests/support/window_support.h"
#include "ui/dnd/drop.h"
#include "ui/menus/menu_bar.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace flow_list_test {

namespace {

using module_test::FakeDevices;

// The application's part for the window: keeps the mouse capture.
class AppOwner : public LHandler {
 public:
  explicit AppOwner(LMouseState& mouse) : m_mouse(mouse) {}
  LMessage Handle(const LMessage& in) override {
    // The origin is the pane that wants the mouse. Storing it lets a test find the dragger through
    // mouse.Capture() and send it the release.
    if (in.Is(LPane_ReqCapture)) m_mouse.SetCapture(in.Origin());
    // The drop protocol's messages go back to the drop.
    if (std::string_view(in.Id()).rfind("LDrop_", 0) == 0) return LHandler::Handle(in);
    return LMessage::Empty();
  }

 private:
  LMouseState& m_mouse;
};

std::vector<std::string> PopupItems(const LPopupList& popup) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < popup.CountItems(); ++i) items.emplace_back(popup.GetItemText(i).View());
  return items;
}

class FlowListTest : public flow_support::FlowTest {
 protected:
  void TearDown() override {
    // The window works on the manager, so it goes before the base class clears up. The
    // drag-and-drop object is shared by the whole process and is reset so that no test sees
    // another's drags.
    chart.reset();
    platform::headless::SystemHeadlessDragDrop().Reset();
    flow_support::FlowTest::TearDown();
  }

  // Two flows of two modules each, and the window.
  void MakeChart(size_t flows = 2) {
    // Module numbers run on across the flows: flow 0 gets "Monitor #1" and "Monitor #2", flow 1
    // gets #3 and #4, flow 2 gets #5 and #6. The expected names in the tests rest on this.
    for (size_t flow = 0; flow < flows; ++flow) {
      manager.AddInterface(flow);
      manager.AddModule(flow, kModuleKindMonitor, "", 0, nullptr, false);
      manager.AddModule(flow, kModuleKindMonitor, "", 0, nullptr, false);
    }
    chart = std::make_unique<CFlowChartWin>(&owner, manager);
    chart->SetWindowContentRect({100, 100, 100 + 400, 100 + 300});
  }
  CFlowList& List() { return chart->List(); }
  CFlowCell& Cell(int32_t flow) {
    CFlowCell* const cell = List().CellOf(flow);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles
    // only in functions that return void.
    EXPECT_NE(cell, nullptr);
    return *cell;
  }
  // The user picks item `item` of a flow's pop-up.
  void Choose(int32_t flow, int32_t item) {
    CFlowCell& cell = Cell(flow);
    // The selection is set before the message goes out, so the cell finds the new item in the
    // pop-up when it handles the change.
    cell.popup.Select(item);
    LMessage(LPopupList_Changed, &cell.popup, &cell).Send();
  }
  std::vector<std::string> Names(size_t flow) const {
    std::vector<std::string> names;
    for (size_t i = 0; i < manager.Flow(flow).chain.Count(); ++i) {
      names.emplace_back(manager.Flow(flow).chain.At(i).display_name.View());
    }
    return names;
  }
  // Enter, move and drop at the middle of row `row` of flow `flow`'s chain
  // list, carrying `bytes` as one 'DMCF' item.
  void DropOnRow(int32_t flow, int32_t row, std::span<const uint8_t> bytes, bool upper_half) {
    CFlowChainList& chain = Cell(flow).chain;
    CLRect rect = chain.CellRect({0, row});
    // The global origin in the list's coordinates is the list's own position with the sign
    // reversed. For a list at (120, 150) it is (-120, -150), and offsetting by its negative moves
    // the rectangle from list to global coordinates.
    const CLPoint origin = chain.GlobalToLocal({0, 0});
    rect.Offset(-origin.x, -origin.y);
    // Two units inside the upper or lower edge: the half that is hit decides whether the drop
    // means the gap above the row or the one below it.
    const platform::Point where{(rect.left + rect.right) / 2, upper_half ? rect.top + 2 : rect.bottom - 2};
    platform::ClipboardContent content;
    // Two big-endian 32-bit numbers come before the data: the item count, 1, and the item's
    // length. The length is the real size of `bytes`, so a payload cut to 23 bytes is still framed
    // correctly and can only fail for being too short. It has to fit in one byte.
    std::vector<uint8_t> entry = {0, 0, 0, 1, 0, 0, 0, static_cast<uint8_t>(bytes.size())};
    entry.insert(entry.end(), bytes.begin(), bytes.end());
    content.entries.emplace_back("application/x-quorvane-DMCF", entry);
    const platform::MemoryDropData data(content);
    platform::DropListener* const listener =
        platform::headless::SystemHeadlessDragDrop().Listener(*chart->Window()->Native());
    ASSERT_NE(listener, nullptr);
    const platform::DropEvent event{where, platform::kDragOpsLocal, 0, &data};
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    listener->OnDrop(event);
  }

  // The owner holds a reference to the mouse and the window a pointer to the owner. Members are
  // destroyed in reverse order, so each outlives its user.
  LMouseState mouse;
  AppOwner owner{mouse};
  std::unique_ptr<CFlowChartWin> chart;
};

TEST_F(FlowListTest, OffersDualPortsAsPairInputAndOutputAndOtherPortsAsThemselves) {
  FakeDevices devices;
  devices.Attach("0004", "AB", 0, true);
  devices.Attach("0004", "AB", 1, true);
  devices.Attach("0005", "C", 0);
  devices.Attach("0005", "D", 0);
  devices.Attach("0005", "D", 1);
  MakeChart(1);
  struct Offer {
    const char* text;
    const char* label;
  };
  // Addresses count ports from 0 and labels from 1: the input of AB's port 1 is "AB.0004/1.i" but
  // reads "AB-2 in". The two dual ports give five offers, one pair plus an input and an output
  // each. C has a single port and so gets no port number.
  const Offer expected[] = {
      {"AB.0004/0.1", "AB-1.2"}, {"AB.0004/0.i", "AB-1 in"}, {"AB.0004/0.o", "AB-1 out"},
      {"AB.0004/1.i", "AB-2 in"}, {"AB.0004/1.o", "AB-2 out"}, {"C.0005", "C"},
      {"D.0005/0", "D-1"},        {"D.0005/1", "D-2"},
  };
  const std::vector<SOfferedPort>& ports = List().OfferedPorts();
  // Fatal, because the loop below indexes `expected` by the size of `ports`.
  ASSERT_EQ(ports.size(), std::size(expected));
  for (size_t i = 0; i < ports.size(); ++i) {
    EXPECT_EQ(ports[i].address.Format().View(), expected[i].text) << i;
    EXPECT_EQ(ports[i].label.View(), expected[i].label) << i;
  }
  EXPECT_EQ(PopupItems(Cell(0).popup).size(), ports.size() + 1) << "a blank, then every offered port";
  EXPECT_EQ(Cell(0).popup.GetItemText(0).View(), " ");
}

// The pop-up lists the interfaces of the USB bus, and a port chosen there
// opens on the bus.
TEST_F(FlowListTest, ThePopUpOffersTheInterfacesOnTheUsbBusAndAChosenOneOpens) {
  usb_test::FakeUsb fake;
  usb_test::FakeUsbBus::Device dual = usb_test::FakeUsbBus::DmxDevice("1-2", kUsbDmxVendorId, 0x0005, "CD34", 2);
  dual.desc.interfaces.push_back({1, 255, 2, 2});
  // The top bit of a USB endpoint address gives the direction: 0x04 carries data to the device and
  // 0x83 carries data from it. The second interface thus has one bulk endpoint each way.
  dual.endpoints[1] = {{0x04, platform::UsbTransferType::kBulk}, {0x83, platform::UsbTransferType::kBulk}};
  fake.bus.Plug(dual);
  MakeChart();
  // The test plugs in only the dual device; "AB12" is already there with the fake bus.
  EXPECT_EQ(PopupItems(Cell(1).popup),
            (std::vector<std::string>{" ", "AB12", "CD34-1.2", "CD34-1 in", "CD34-1 out", "CD34-2 in", "CD34-2 out"}));
  // Items count from the blank at 0, so 5 is "CD34-2 in". Its address below has port 1, as
  // addresses count from 0.
  Choose(1, 5);
  module_test::RunDueTimers();
  EXPECT_EQ(manager.Flow(1).name.View(), "CD34.0005/1.i");
  EXPECT_TRUE(manager.Flow(1).holder1.IsOpen());
  // Two devices are on the bus but only the chosen one is open: flow 0 stays without an interface.
  EXPECT_EQ(fake.bus.OpenHandles(), 1u);
  manager.RemoveAllFlows();  // before the bus goes
  EXPECT_EQ(fake.bus.OpenHandles(), 0u);
}

// A USB bus that gives no device notes, there before the manager is made.
struct BusWithoutNotes {
  BusWithoutNotes() {
    SetLogSinkForTesting([this](std::string_view line) { log.emplace_back(line); });
    fake.bus.SetHotplugOffered(false);
  }
  // The sink writes to `log` through `this`. It is removed here because members are destroyed only
  // after the destructor's body has run.
  ~BusWithoutNotes() { SetLogSinkForTesting({}); }
  std::vector<std::string> log;
  usb_test::FakeUsb fake{false};
};

// The order of the bases matters. BusWithoutNotes comes first, so its bus is set up before
// FlowListTest makes the manager, and it is destroyed last, after the manager is gone.
class FlowListWithoutNotes : public BusWithoutNotes, public FlowListTest {
 protected:
  void TearDown() override {
    manager.RemoveAllFlows();  // before the bus goes
    FlowListTest::TearDown();
  }
};

// Where the bus tells of no arrivals, an interface plugged in shows up when
// the user opens the port pop-up, and the one flow takes it then, as the log
// says.
TEST_F(FlowListWithoutNotes, AnInterfacePluggedInShowsUpWhenThePortPopUpOpens) {
  MakeChart(1);
  chart->SelectWindow();
  module_test::RunDueTimers();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("when the port menu is next opened"), std::string::npos) << log[0];
  EXPECT_EQ(PopupItems(Cell(0).popup), std::vector<std::string>{" "});

  fake.bus.Plug(usb_test::TestInterface());
  module_test::RunDueTimers();
  EXPECT_EQ(PopupItems(Cell(0).popup), std::vector<std::string>{" "}) << "nothing told of the arrival";

  // The user presses the pop-up, which opens its menu.
  auto& popup = control_support::Headless(Cell(0).popup);
  ASSERT_TRUE(popup.Press());
  EXPECT_EQ(popup.ItemCount(), 2) << "the menu opens with the new interface";
  popup.Release();
  EXPECT_EQ(PopupItems(Cell(0).popup), (std::vector<std::string>{" ", "AB12"}));
  EXPECT_EQ(manager.Flow(0).name.View(), "AB12.0004") << "the one flow took it";
  EXPECT_TRUE(manager.Flow(0).holder1.IsOpen());
  EXPECT_EQ(Cell(0).popup.GetSelection(), 1);

  // Pressed again with nothing changed: the interface stays as it is.
  const size_t opened = fake.bus.Submitted();
  ASSERT_TRUE(popup.Press());
  popup.Release();
  EXPECT_EQ(fake.bus.Submitted(), opened) << "no second pass for an unchanged list";
}

TEST_F(FlowListTest, ChoosingAPortTheOtherFlowUsesBlanksTheOtherPopUp) {
  FakeDevices devices;
  devices.Attach("0004", "AB", 0);
  devices.Attach("0004", "XY", 0);
  MakeChart();
  // Item 0 is the blank, so 1 is AB and 2 is XY.
  Choose(0, 1);
  EXPECT_EQ(manager.Flow(0).name.View(), "AB.0004");
  EXPECT_EQ(Cell(0).popup.GetSelection(), 1);

  // Flow 1 takes the port flow 0 already has. Only flow 1's pop-up is touched, so the blank in the
  // other one must come from the list following the manager.
  Choose(1, 1);
  EXPECT_EQ(manager.Flow(1).name.View(), "AB.0004");
  EXPECT_EQ(Cell(1).popup.GetSelection(), 1);
  EXPECT_TRUE(manager.Flow(0).name.IsEmpty()) << "one port never serves two flows";
  EXPECT_EQ(Cell(0).popup.GetSelection(), 0) << "the first flow's pop-up shows the blank";

  Choose(1, 0);
  EXPECT_TRUE(manager.Flow(1).name.IsEmpty()) << "the blank detaches the flow";
}

TEST_F(FlowListTest, AnAbsentInterfaceShowsAsTheSelectedTopItemUntilAnotherIsChosen) {
  FakeDevices devices;
  devices.Attach("0004", "AB", 0);
  MakeChart();
  // The address has port 2, counted from 0, so the label reads "GONE-3". The extra item goes on
  // top and shifts the blank to 1 and AB to 2.
  manager.SetFlowDevice(0, "GONE.0004/2.o");
  EXPECT_EQ(PopupItems(Cell(0).popup), (std::vector<std::string>{"GONE-3 out", " ", "AB"}));
  EXPECT_EQ(Cell(0).popup.GetSelection(), 0);

  Choose(0, 0);
  EXPECT_EQ(manager.Flow(0).name.View(), "GONE.0004/2.o") << "choosing it again changes nothing";
  Choose(0, 2);
  EXPECT_EQ(manager.Flow(0).name.View(), "AB.0004");
  EXPECT_EQ(PopupItems(Cell(0).popup), (std::vector<std::string>{" ", "AB"})) << "the extra item is gone";
}

TEST_F(FlowListTest, ColumnsAreTitledWithTheirFlowAndChainRowsNameTheInputTheModulesAndTheOutput) {
  MakeChart();
  EXPECT_EQ(Cell(0).title.Text(), "Flow 1");
  EXPECT_EQ(Cell(1).title.Text(), "Flow 2");
  CFlowChainList& chain = Cell(1).chain;
  ASSERT_EQ(chain.Rows(), 4);
  EXPECT_EQ(chain.RowText(0), "Input (no interface)");
  EXPECT_EQ(chain.RowText(1), "Monitor #3");
  EXPECT_EQ(chain.RowText(2), "Monitor #4");
  EXPECT_EQ(chain.RowText(3), "Output (no interface)");
  manager.AddModule(1, kModuleKindMonitor, "Front", 0, nullptr, false);
  EXPECT_EQ(Cell(1).chain.Rows(), 5) << "the list follows the manager";
  // Numbers count separately for each name, so this is "Front #1" although four monitors exist.
  // The new module follows both monitors and pushes the output row down to row 4.
  EXPECT_EQ(Cell(1).chain.RowText(3), "Front #1");
}

TEST_F(FlowListTest, DroppedModulesMoveOnlyFromThisWindowAndNotOntoTheirOwnPlace) {
  // One drag and the modules of both flows after it. In the refused drops each flag, or a short
  // length, spoils a single thing in an otherwise valid drag, so each refusal has one cause.
  struct Case {
    const char* what;
    int32_t dragged_row;
    int32_t target_flow;
    int32_t target_row;
    bool upper_half;  // the gap above the row, else below it
    bool foreign_process;
    bool foreign_window;
    size_t length;
    std::vector<std::string> flow0;
    std::vector<std::string> flow1;
  };
  // Flow 0 holds "Monitor #1" and "Monitor #2" in rows 1 and 2, then its output row 3.
  const Case cases[] = {
      {"into the other flow", 1, 1, 2, true, false, false, 24, {"Monitor #2"}, {"Monitor #3", "Monitor #1", "Monitor #4"}},
      {"onto its own row", 1, 0, 1, true, false, false, 24, {"Monitor #1", "Monitor #2"}, {"Monitor #3", "Monitor #4"}},
      {"just below itself", 1, 0, 1, false, false, false, 24, {"Monitor #1", "Monitor #2"}, {"Monitor #3", "Monitor #4"}},
      {"below the next one", 1, 0, 2, false, false, false, 24, {"Monitor #2", "Monitor #1"}, {"Monitor #3", "Monitor #4"}},
      {"from another process", 1, 1, 2, true, true, false, 24, {"Monitor #1", "Monitor #2"}, {"Monitor #3", "Monitor #4"}},
      {"from another window", 1, 1, 2, true, false, true, 24, {"Monitor #1", "Monitor #2"}, {"Monitor #3", "Monitor #4"}},
      {"cut short", 1, 1, 2, true, false, false, 23, {"Monitor #1", "Monitor #2"}, {"Monitor #3", "Monitor #4"}},
      {"the last module into the other flow", 2, 1, 1, true, false, false, 24, {"Monitor #1"}, {"Monitor #2", "Monitor #3", "Monitor #4"}},
      {"the last module to the top", 2, 0, 1, true, false, false, 24, {"Monitor #2", "Monitor #1"}, {"Monitor #3", "Monitor #4"}},
      {"the output row", 3, 1, 1, true, false, false, 24, {"Monitor #1", "Monitor #2"}, {"Monitor #3", "Monitor #4"}},
  };
  // In the first case, row 1 of flow 0 falls on the upper half of row 2 of flow 1, the gap between
  // #3 and #4, and "Monitor #1" lands there. On the lower half of its own flow's row 2 it lands
  // after #2. Both gaps beside a module leave it where it is, and the output row holds no module
  // to move.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeChart();
    std::array<uint8_t, kModuleDragSize> bytes = Cell(0).chain.DragBytes(c.dragged_row);
    SModuleDrag drag = *SModuleDrag::Decode(bytes);
    // Flipping a bit always gives a different value, whatever the real process or window number
    // is, so the drag is sure to look foreign.
    if (c.foreign_process) drag.process ^= 1;
    if (c.foreign_window) drag.window ^= 8;
    bytes = drag.Encode();
    DropOnRow(c.target_flow, c.target_row, std::span<const uint8_t>(bytes).first(c.length), c.upper_half);
    EXPECT_EQ(Names(0), c.flow0);
    EXPECT_EQ(Names(1), c.flow1);
    chart.reset();
    // With all flows gone the numbering starts again, so each case finds "Monitor #1" to "Monitor
    // #4".
    manager.RemoveAllFlows();
  }
}

// A key as the window's key delivery hands it on.
void PressKey(LFrame& window, const std::string& characters) {
  platform::KeyEvent event;
  event.characters = characters;
  event.characters_ignoring_modifiers = characters;
  // Shift+Tab arrives as the character 0x19, AppKit's back-tab, and the event carries the Shift
  // flag along with it.
  if (characters == "\x19") event.modifiers = platform::kEventShift;
  // Keys pass through the shared LKeyState to whatever holds the window's focus, so the test
  // creates an LKeyState before it sends the first one.
  LKeyState::Instance()->DeliverKeyDown(std::move(event), window.FocusTarget());
}

TEST_F(FlowListTest, TabShowsTheFocusedColumnAndArrowsMoveItsMarkedRow) {
  const std::string kTab = "\t";
  const std::string kBackTab = "\x19";
  const std::string kUp = "\xEF\x9C\x80";    // U+F700
  const std::string kDown = "\xEF\x9C\x81";  // U+F701
  // The application hands the focus to the key window, as it does.
  CUIRootHandler root;
  LKeyState keys;
  // Column 0 gets rows 0 to 3: input, two modules, output. Column 1 has no module, only its input
  // in row 0 and its output in row 1.
  manager.AddInterface(0);
  manager.AddInterface(1);
  manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false);
  manager.AddModule(0, kModuleKindMonitor, "", 0, nullptr, false);
  CFlowChartWin window(&root, manager);
  window.SetWindowContentRect({100, 100, 500, 400});
  window.SelectWindow();
  CFlowList& list = window.List();
  const auto marked_row = [&list](int32_t flow) {
    // Selections are regions counted in cells, so the top of the bounds is the marked row.
    const CLRegion& selection = list.CellOf(flow)->chain.Selection();
    return selection.IsNull() ? -1 : selection.Bounds().top;
  };
  const auto ring_shown = [&list](int32_t flow) {
    return list.CellOf(flow)->chain.HasFlags(LPane::kRingVisible);
  };
  // The window shown gives the first column the focus.
  EXPECT_EQ(list.FocusedFlow(), 0);
  EXPECT_EQ(marked_row(0), 1) << "the first module";
  EXPECT_TRUE(ring_shown(0));

  struct Step {
    const std::string* key;
    int32_t focused;
    int32_t marked0;  // the marked row of each column, -1 for none
    int32_t marked1;
  };
  // Each step starts from the state the one before left. Leaving a column clears its mark, and
  // coming back marks row 1 again, not row 2 where the mark was.
  const Step steps[] = {
      {&kDown, 0, 2, -1},
      {&kDown, 0, 3, -1},     // the output row
      {&kDown, 0, 3, -1},     // stays at the end
      {&kUp, 0, 2, -1},
      {&kTab, 1, -1, 1},      // flow 1 has no module: its output row
      {&kBackTab, 0, 1, -1},  // marked afresh
      {&kTab, 1, -1, 1},
      {&kTab, 0, 1, -1},      // round again
  };
  for (const Step& step : steps) {
    PressKey(window, *step.key);
    SCOPED_TRACE(testing::Message() << "after " << (step.key == &kTab ? "Tab" : step.key == &kBackTab ? "Shift+Tab" : step.key == &kUp ? "Up" : "Down") << " to " << step.focused << "/" << step.marked0 << "/" << step.marked1);
    EXPECT_EQ(list.FocusedFlow(), step.focused);
    EXPECT_EQ(marked_row(0), step.marked0);
    EXPECT_EQ(marked_row(1), step.marked1);
    EXPECT_TRUE(ring_shown(step.focused));
    // With two columns, 1 minus the focused one is the other.
    EXPECT_FALSE(ring_shown(1 - step.focused));
  }

  // A new flow renumbers the columns and none keeps the focus; Tab gives it
  // to the first one again.
  manager.AddInterface(2);
  ASSERT_EQ(list.FocusedFlow(), -1);
  PressKey(window, kTab);
  EXPECT_EQ(list.FocusedFlow(), 0);
  EXPECT_EQ(marked_row(0), 1);
}

TEST_F(FlowListTest, AClickOnAModuleWithoutADragBringsItsWindowToTheFront) {
  MakeChart();
  chart->SelectWindow();
  CFlowChainList& chain = Cell(1).chain;
  // Row 2 of flow 1 is its second module, "Monitor #4", which is index 1 in the chain because the
  // input row is not part of it.
  CLRect rect = chain.CellRect({0, 2});
  const CLPoint origin = chain.GlobalToLocal({0, 0});
  rect.Offset(-origin.x, -origin.y);
  mouse.Update(nullptr, {rect.left + 10, rect.top + 3}, 0);
  LMessage(LMouse_Click, &mouse, &chain).Send();
  ASSERT_NE(chain.Dragger(), nullptr) << "the press asks for a drag";
  // Left, top, right and bottom in cells, with right and bottom exclusive: just column 0, row 2.
  EXPECT_EQ(chain.Selection(), CLRegion::Create({0, 2, 1, 3}));
  ASSERT_EQ(mouse.Capture(), chain.Dragger());
  // The release goes to the dragger that holds the capture, with no mouse movement since the
  // press. That is what makes it a click and not a drag.
  LMessage(LMouse_Release, &mouse, mouse.Capture()).Send();
  EXPECT_EQ(chain.Dragger(), nullptr);
  EXPECT_TRUE(chain.Selection().IsNull());
  const CModuleWin& shown = *manager.Flow(1).chain.At(1).window;
  EXPECT_EQ(LWindow::NextInOrder(nullptr), shown.Window()) << "Monitor #4 came to the front";
  EXPECT_TRUE(platform::headless::SystemHeadlessDragDrop().Drags().empty());
}

TEST_F(FlowListTest, AFlowDropsBetweenColumnsButNotBesideItself) {
  struct Case {
    int32_t dragged;
    int32_t gap;
    std::vector<std::string> first_modules;  // of each flow afterwards
  };
  // Gap n lies before column n, and gap 3 after the last of three. The gaps on both sides of a
  // flow leave it in place: 0 and 1 for flow 0, 2 and 3 for flow 2. Flow 0 dropped in gap 2 ends
  // up as column 1, since its own removal moves the others up.
  const Case cases[] = {
      {0, 0, {"Monitor #1", "Monitor #3", "Monitor #5"}},
      {0, 1, {"Monitor #1", "Monitor #3", "Monitor #5"}},
      {0, 2, {"Monitor #3", "Monitor #1", "Monitor #5"}},
      {0, 3, {"Monitor #3", "Monitor #5", "Monitor #1"}},
      {2, 0, {"Monitor #5", "Monitor #1", "Monitor #3"}},
      {2, 3, {"Monitor #1", "Monitor #3", "Monitor #5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dragged) + " to gap " + std::to_string(c.gap));
    MakeChart(3);
    List().StartFlowDrag(c.dragged);
    ASSERT_NE(List().Dragger(), nullptr);
    const auto& payload = List().Dragger()->Payload();
    ASSERT_TRUE(payload);
    List().DropFlow(c.gap);
    std::vector<std::string> firsts;
    // Each flow is known by its first module, so no chain may be empty here.
    for (size_t flow = 0; flow < manager.FlowCount(); ++flow) firsts.push_back(Names(flow).front());
    EXPECT_EQ(firsts, c.first_modules);
    chart.reset();
    manager.RemoveAllFlows();
  }
}

TEST_F(FlowListTest, EachChainKeepsItsScrollRowWhenFlowsAreInsertedBeforeIt) {
  MakeChart();
  // Makes 24 rows with the input and output, more than the window's height of 300 can show, so
  // that row 5 can be scrolled to the top.
  for (int i = 0; i < 20; ++i) manager.AddModule(1, kModuleKindMonitor, "", 0, nullptr, false);
  Cell(1).scroll.ScrollToRow(5);
  ASSERT_EQ(Cell(1).chain.FirstRow(), 5);
  // Both old flows move up one column. The scroll row has to go with its flow, from column 1 to
  // column 2, and not stay with the column.
  manager.AddInterface(0);
  EXPECT_EQ(Cell(2).chain.RowText(1), "Monitor #3") << "the long flow is the third now";
  EXPECT_EQ(Cell(2).chain.FirstRow(), 5);
  EXPECT_EQ(Cell(0).chain.FirstRow(), 0) << "the new flow starts at its top";
  EXPECT_EQ(Cell(1).chain.FirstRow(), 0);
}

TEST_F(FlowListTest, AFlowDraggedFromThisListMovesWhereItIsDroppedAndNoOtherFlowDragIsTaken) {
  MakeChart(3);
  CFlowList& list = List();
  // Just left of the boundary between the second and third columns, below
  // the chains, in the cell's own margin.
  CLRect cell = list.CellRect({2, 0});
  const CLPoint origin = list.GlobalToLocal({0, 0});
  cell.Offset(-origin.x, -origin.y);
  const platform::Point where{cell.left - 2, cell.bottom - 3};
  platform::ClipboardContent content;
  // One item of length zero: the drag data does not say which flow is meant. The list has to know
  // that from its own StartFlowDrag, so the same drop does nothing before that call and moves flow
  // 0 after it.
  content.entries.emplace_back("application/x-quorvane-FLOW", std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 0});
  const platform::MemoryDropData data(content);
  platform::DropListener* const listener =
      platform::headless::SystemHeadlessDragDrop().Listener(*chart->Window()->Native());
  ASSERT_NE(listener, nullptr);
  const platform::DropEvent event{where, platform::kDragOpsLocal, 0, &data};
  const auto drop = [&] {
    listener->OnDragEnter(event);
    listener->OnDragMove(event);
    listener->OnDrop(event);
  };
  const auto firsts = [&] {
    std::vector<std::string> names;
    for (size_t flow = 0; flow < manager.FlowCount(); ++flow) names.push_back(Names(flow).front());
    return names;
  };

  drop();
  EXPECT_EQ(firsts(), (std::vector<std::string>{"Monitor #1", "Monitor #3", "Monitor #5"}))
      << "no flow drag started here";
  list.StartFlowDrag(0);
  drop();
  EXPECT_EQ(firsts(), (std::vector<std::string>{"Monitor #3", "Monitor #1", "Monitor #5"}));
}

TEST_F(FlowListTest, DeleteNeedsTwoFlowsAndAFocusedOneAndRemovesIt) {
  LMenuBar bar(nullptr, LResKey(LStr("APP")));
  ASSERT_TRUE(bar.IsMain());
  const auto delete_enabled = [&](LHandler* target) {
    // Clears the states first, so a Delete enabled by an earlier call cannot be found again. The
    // target then enables what it can do when it gets the message.
    bar.ResetStates();
    LMessage(LMenuBar_Ready, &bar, target).Send();
    return bar.FindEnabledByCommand(LStdCmd_Delete) != nullptr;
  };
  MakeChart(1);
  chart->SelectWindow();
  Cell(0).chain.RequestFocus();
  ASSERT_EQ(List().FocusedFlow(), 0);
  EXPECT_FALSE(delete_enabled(&List())) << "the last flow stays";
  chart.reset();
  manager.RemoveAllFlows();

  MakeChart(2);
  chart->SelectWindow();
  ASSERT_EQ(chart->FocusedFlow(), 0) << "the window shown focuses the first column";
  // A new flow renumbers the columns: none keeps the focus.
  manager.AddInterface(2);
  ASSERT_EQ(chart->FocusedFlow(), -1);
  EXPECT_FALSE(delete_enabled(&List())) << "no flow has the focus";
  Cell(1).chain.RequestFocus();
  ASSERT_EQ(chart->FocusedFlow(), 1);
  ASSERT_TRUE(delete_enabled(&List()));
  // This is the flow's second module. One refusal is enough to keep the whole flow, whichever
  // module it comes from.
  auto& refusing = static_cast<module_test::TestModuleWin&>(*manager.Flow(1).chain.At(1).window);
  refusing.may_close = false;
  // Nothing has reset the menu since delete_enabled, so Delete is still enabled and can be found
  // as the sender.
  LMessage(LMenuItem_Selected, bar.FindEnabledByCommand(LStdCmd_Delete), &List()).Send();
  EXPECT_EQ(manager.FlowCount(), 3u) << "a module of the flow refused to close";
  refusing.may_close = true;
  LMessage(LMenuItem_Selected, bar.FindEnabledByCommand(LStdCmd_Delete), &List()).Send();
  // What remains is the first flow with both its modules and the empty one added last.
  ASSERT_EQ(manager.FlowCount(), 2u);
  EXPECT_EQ(Names(0), (std::vector<std::string>{"Monitor #1", "Monitor #2"}));
}

TEST(ModuleDragData, IsTwentyFourBigEndianBytes) {
  // Every byte is different, so a field in the wrong place or in the wrong byte order shows up in
  // the comparison.
  const SModuleDrag drag{0x0102030405060708, 0x1112131415161718, 0x21222324, 0x31323334};
  const std::array<uint8_t, kModuleDragSize> expected = {
      0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // process: pid, start time
      0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,  // native window
      0x21, 0x22, 0x23, 0x24,                          // flow
      0x31, 0x32, 0x33, 0x34,                          // row
  };
  EXPECT_EQ(drag.Encode(), expected);
  const std::optional<SModuleDrag> back = SModuleDrag::Decode(expected);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->window, drag.window);
  EXPECT_EQ(back->row, drag.row);
  // The process id fills the upper 32 bits and the start time the lower ones, hence the shift here
  // and the mask below.
  EXPECT_EQ(ModuleDragProcess() >> 32, static_cast<uint64_t>(getpid()));
  EXPECT_NE(ModuleDragProcess() & 0xffffffff, 0u) << "the start time is read";
}

}  // namespace

}  // namespace flow_list_test
