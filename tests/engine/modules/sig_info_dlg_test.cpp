// The signal panel over a fake interface on the manual host: the rows it
// shows for the frames of one second, and what it does without frames,
// without a device and without a flow.
// tests/engine/modules/sig_info_dlg.png is a picture of the panel for review,
// made with: quorvane-shot scene siginfo tests/engine/modules/sig_info_dlg.png
#include "engine/modules/sig_info_dlg.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sig_info_dlg_test {

namespace {

constexpr char kPath[] = "usb/AB12.0004/0";

class SigInfoPanel : public window_support::WindowTest {
 protected:
  SigInfoPanel() { devices.Attach("0004", "AB12", 0); }
  void TearDown() override {
    m_panel.reset();
    window_support::WindowTest::TearDown();
  }

  module_test::FakeIo& Io() { return *devices.ios.back(); }

  // Lets `ms` milliseconds pass one at a time, running the host and the
  // panel's timer; every `every_ms` (0: never) `burst` frames of `slots`
  // slots arrive first.
  void Run(uint32_t ms, uint32_t every_ms = 0, uint32_t slots = 512, uint32_t burst = 1) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      ++m_elapsed;
      if (every_ms != 0 && m_elapsed % every_ms == 0) {
        for (uint32_t frame = 0; frame < burst; ++frame) Io().Receive(0, slots);
      }
      module_test::RunDueTimers();
    }
  }

  std::array<std::string, 5> FrameRows() const {
    return {panel.RowText(CSigInfoDlg::kShortestRow), panel.RowText(CSigInfoDlg::kLongestRow),
            panel.RowText(CSigInfoDlg::kRateRow), panel.RowText(CSigInfoDlg::kPeriodRow),
            panel.RowText(CSigInfoDlg::kSpacingRow)};
  }

  engine_test::ManualHost host;
  module_test::FakeDevices devices;
  CDmxIoH holder{nullptr, &host};
  window_support::WindowOwner owner;
  bool m_resources = (layout_support::UseAppResources(), true);  // before the panel reads its texts
  std::unique_ptr<CSigInfoDlg> m_panel = std::make_unique<CSigInfoDlg>(&owner);
  CSigInfoDlg& panel = *m_panel;

 private:
  uint32_t m_elapsed = 0;
};

TEST_F(SigInfoPanel, RowsShowTheTimingReadBackAndTheFramesOfTheLastSecond) {
  struct Case {
    const char* what;
    uint32_t every_ms;  // 0: one burst right after the flow is shown
    uint32_t burst;
    std::array<std::string, 5> rows;  // shortest, longest, rate, period, spacing
    bool warning;
  };
  const Case cases[] = {
      {"512 slots every 23 ms", 23, 1, {"512", "512", "43", "23", "1"}, false},
      {"a frame every 100 ms leaves too long a gap", 100, 1, {"512", "512", "10", "101", "153"}, true},
      {"three frames a millisecond", 1, 3, {"512", "512", "2967", "0", "0"}, false},
      // The period in whole ms would be 0 and the rate a division by zero.
      {"25000 frames in one burst", 0, 25000, {"512", "512", "", "0", "0"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(holder.Open(kPath), 0);
    panel.ShowFlow(&holder, "AB12.0004", CSigInfoDlg::kGapLimit);
    if (c.every_ms == 0) {
      for (uint32_t frame = 0; frame < c.burst; ++frame) Io().Receive(0, 512);
    }
    Run(CSigInfoDlg::kUpdateMs, c.every_ms, 512, c.burst);
    EXPECT_EQ(panel.RowText(CSigInfoDlg::kAddressRow), "AB12.0004");
    EXPECT_EQ(panel.RowText(CSigInfoDlg::kBreakRow), "176");
    EXPECT_EQ(panel.RowText(CSigInfoDlg::kMabRow), "12");
    EXPECT_EQ(panel.RowText(CSigInfoDlg::kMbsRow), "0");
    EXPECT_EQ(FrameRows(), c.rows);
    EXPECT_EQ(panel.WarningShown(), c.warning);
    EXPECT_FALSE(panel.NoInterfaceShown()) << "the interface answered";
    panel.ShowFlow(nullptr, "", CSigInfoDlg::kGapLimit);
    holder.Close();
  }
}

TEST_F(SigInfoPanel, ASecondWithoutFramesClearsTheFrameRowsAndTheWarning) {
  ASSERT_EQ(holder.Open(kPath), 0);
  panel.ShowFlow(&holder, "AB12.0004", CSigInfoDlg::kGapLimit);
  Run(CSigInfoDlg::kUpdateMs, 100);
  ASSERT_TRUE(panel.WarningShown());
  devices.wire.device_timing = {170, 10, 5};
  Run(CSigInfoDlg::kUpdateMs);
  EXPECT_EQ(FrameRows(), (std::array<std::string, 5>{}));
  EXPECT_FALSE(panel.WarningShown());
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kBreakRow), "170");
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kMbsRow), "0") << "a third value of 8 or less shows 0";
  devices.wire.device_timing = {170, 10, 20};
  Run(CSigInfoDlg::kUpdateMs);
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kMbsRow), "12");
  EXPECT_EQ(devices.wire.queries, 3) << "one query a second";
}

TEST_F(SigInfoPanel, WithoutADeviceOrWithoutAFlowTheRowsStayEmpty) {
  // The holder has no device: every query answers status 1.
  panel.ShowFlow(&holder, "AB12.0004", CSigInfoDlg::kGapLimitLong);
  Run(3 * CSigInfoDlg::kUpdateMs);
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kAddressRow), "AB12.0004");
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kBreakRow), "");
  EXPECT_EQ(FrameRows(), (std::array<std::string, 5>{}));
  EXPECT_TRUE(panel.NoInterfaceShown());
  EXPECT_EQ(panel.NoteText(), "No interface");

  // The device comes: the note goes; it goes away again: the note is back.
  ASSERT_EQ(holder.Open(kPath), 0);
  Run(CSigInfoDlg::kUpdateMs);
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kBreakRow), "176");
  EXPECT_FALSE(panel.NoInterfaceShown());
  holder.Close();
  Run(CSigInfoDlg::kUpdateMs);
  EXPECT_TRUE(panel.NoInterfaceShown());
  const int queries = devices.wire.queries;

  // No flow: no holder, no name, no query.
  ASSERT_EQ(holder.Open(kPath), 0);
  panel.ShowFlow(nullptr, "", CSigInfoDlg::kGapLimit);
  Run(3 * CSigInfoDlg::kUpdateMs, 23);
  EXPECT_EQ(devices.wire.queries, queries);
  EXPECT_EQ(panel.RowText(CSigInfoDlg::kAddressRow), "");
  EXPECT_EQ(panel.Holder(), nullptr);
  EXPECT_TRUE(panel.NoInterfaceShown());
}

TEST_F(SigInfoPanel, OpensBelowItsOwnersWindowWhenThereIsRoomAndNearTheTopLeftOtherwise) {
  struct Case {
    const char* what;
    CLRect owner;  // the owner window's content; empty: the owner is no window
    CLPoint expected;
  };
  const Case cases[] = {
      {"below the Flow chart", {40, 60, 440, 360}, {40, 390}},
      {"no room below", {40, 600, 440, 900}, {60, 80}},
      {"owner without a window", {}, {60, 80}},
  };
  EXPECT_EQ(panel.WindowContentRect().left, 60) << "the fixture's owner is no window";
  EXPECT_EQ(panel.WindowContentRect().top, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<LFrame> window;
    LHandler* panel_owner = &owner;
    if (!c.owner.IsEmpty()) {
      window = std::make_unique<LFrame>(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(platform::kWindowTitled, 0)));
      window->SetWindowContentRect(c.owner);
      panel_owner = window.get();
    }
    CSigInfoDlg placed(panel_owner);
    const CLRect place = placed.WindowContentRect();
    EXPECT_EQ(place.left, c.expected.x);
    EXPECT_EQ(place.top, c.expected.y);
    EXPECT_GT(place.bottom, place.top + 10 * 14) << "room for ten rows";
  }
}

}  // namespace

}  // namespace sig_info_dlg_test
