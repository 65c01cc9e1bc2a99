// The repeat rates: the intervals they give, how stored rates are read, and
// the dialog, which shows the rates in effect (0.2 and 2 with nothing
// stored) so that OK without an edit changes no interval.
#include "remote/netmodule/net_out_rep_dlg.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/net/net_dmx_merge.h"
#include "foundation/records/param_list.h"
#include "tests/support/layout_support.h"
#include "tests/support/net_module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace net_out_rep_dlg_test {

namespace {

// What the dialog showed, and what the test types before OK.
double g_shown_send = 0;
double g_shown_flow = 0;
// A negative value means "type nothing": AnswerOk then leaves that field as the dialog filled it.
// Zero or more is typed in.
double g_typed_send = -1;
double g_typed_flow = -1;

// Stands in for the user. It reads both fields before typing, so the g_shown_ values are what the
// dialog itself put there, then returns the default result as a press of OK.
uint32_t AnswerOk(CNetOutRepDlg& dialog) {
  g_shown_send = dialog.SendField().GetValue();
  g_shown_flow = dialog.FlowField().GetValue();
  if (g_typed_send >= 0) dialog.SendField().SetValue(static_cast<float>(g_typed_send));
  if (g_typed_flow >= 0) dialog.FlowField().SetValue(static_cast<float>(g_typed_flow));
  return LModalDialog::kResultDefault;
}

class NetRepeat : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    rig = std::make_unique<net_module_test::Rig>();
    SetRepeatRateDialogRunnerForTesting(&AnswerOk);
    // These globals outlast a test, so a value typed in one would otherwise be typed again in the
    // next.
    g_typed_send = g_typed_flow = -1;
  }
  void TearDown() override {
    // The runner is global too; left set, it would go on answering dialogs after this fixture is
    // gone.
    SetRepeatRateDialogRunnerForTesting(nullptr);
    rig.reset();
    window_support::WindowTest::TearDown();
  }
  void Store(std::string_view key, std::string_view text) {
    LParamList::SetString(rig->settings->NamedValues(), nullptr, key, text);
  }
  std::string Stored(std::string_view key) {
    LStr text;
    LParamList::Find(rig->settings->NamedValues(), key, &text);
    return std::string(text.View());
  }

  std::unique_ptr<net_module_test::Rig> rig;
};

TEST_F(NetRepeat, RatesGiveTheirIntervals) {
  // The interval is 1000 divided by the rate, fraction dropped: 1000 / 3 = 333.3 gives 333. A rate
  // of 0 gives the same 5000 ms as the lowest rate, 0.2.
  EXPECT_EQ(ResendIntervalMs(3.0), 333u);
  EXPECT_EQ(ResendIntervalMs(0.2), 5000u);
  EXPECT_EQ(ResendIntervalMs(0.0), 5000u);
  EXPECT_EQ(ResendIntervalMs(40.0), 25u);
  EXPECT_EQ(FlowRepeatIntervalMs(40.0), 25u);
  EXPECT_EQ(FlowRepeatIntervalMs(2.0), 500u);
  // 1000 / 0.5 would be 2000 ms, but the flow interval is expected to stop at 1000.
  EXPECT_EQ(FlowRepeatIntervalMs(0.5), 1000u);
}

// Numbers below the range, empty text and text that is no number all read as the lower end, 0.2 or
// 2; numbers above it read as 40.
TEST_F(NetRepeat, StoredRatesAreHeldToTheirRangesWhenRead) {
  struct Case {
    const char* send;
    const char* flow;
    double expected_send, expected_flow;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0.2, 2.0}, {"3.0", "40.0", 3.0, 40.0}, {"0.1", "1", 0.2, 2.0},
      {"99", "41", 40.0, 40.0},     {"abc", "nan", 0.2, 2.0},   {"-5", "", 0.2, 2.0},
  };
  for (const Case& c : cases) {
    Store(kNetSendRepKey, c.send ? c.send : "");
    Store(kFlowOutRepKey, c.flow ? c.flow : "");
    const SNetRepeatRates rates = ReadRepeatRates(rig->settings.get());
    EXPECT_DOUBLE_EQ(rates.net_send, c.expected_send) << (c.send ? c.send : "none");
    EXPECT_DOUBLE_EQ(rates.flow_out, c.expected_flow) << (c.flow ? c.flow : "none");
  }
  const SNetRepeatRates none = ReadRepeatRates(nullptr);
  EXPECT_DOUBLE_EQ(none.net_send, 0.2);
  EXPECT_DOUBLE_EQ(none.flow_out, 2.0);
}

TEST_F(NetRepeat, TheDialogShowsTheRatesInEffectAndOkWithoutAnEditChangesNoInterval) {
  ComputeRepeatIntervals(rig->settings.get());
  EXPECT_EQ(CNetDmxMerge::GlobalResendMs(), 5000u);
  EXPECT_EQ(FlowRepeatMs(), 500u);
  ASSERT_TRUE(RunRepeatRateDialog(nullptr, nullptr, rig->settings.get()));
  EXPECT_FLOAT_EQ(g_shown_send, 0.2f);
  EXPECT_FLOAT_EQ(g_shown_flow, 2.0f);
  EXPECT_EQ(CNetDmxMerge::GlobalResendMs(), 5000u);
  EXPECT_EQ(FlowRepeatMs(), 500u);
  // OK writes both rates even when nothing was edited, with one decimal.
  EXPECT_EQ(Stored(kNetSendRepKey), "0.2");
  EXPECT_EQ(Stored(kFlowOutRepKey), "2.0");

  // The interval follows the rounded rate that is stored: 3.04 becomes "3.0" and gives 333 ms,
  // where 1000 / 3.04 would give 328.
  g_typed_send = 3.04;
  g_typed_flow = 40;
  ASSERT_TRUE(RunRepeatRateDialog(nullptr, nullptr, rig->settings.get()));
  EXPECT_EQ(Stored(kNetSendRepKey), "3.0");
  EXPECT_EQ(Stored(kFlowOutRepKey), "40.0");
  EXPECT_EQ(CNetDmxMerge::GlobalResendMs(), 333u);
  EXPECT_EQ(FlowRepeatMs(), 25u);
  // Back to typing nothing, so the third run shows the rates the second one stored.
  g_typed_send = g_typed_flow = -1;
  ASSERT_TRUE(RunRepeatRateDialog(nullptr, nullptr, rig->settings.get()));
  EXPECT_FLOAT_EQ(g_shown_send, 3.0f);
  EXPECT_FLOAT_EQ(g_shown_flow, 40.0f);
}

TEST_F(NetRepeat, TheHubResendsAfterTheSmallerOfTheIntervalAndTheKeepAlive) {
  Store(kNetSendRepKey, "3.0");
  // Store only changes the settings; this call turns them into the interval in effect.
  ComputeRepeatIntervals(rig->settings.get());
  rig->hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
  rig->host.Advance(1);
  CNetDmxClient* client = rig->hub.AddClient(nullptr, nullptr);
  rig->hub.BindClient(client, 1);
  const uint8_t slots[] = {1, 2};
  rig->hub.SetClientData(client, CNetAddr::IPv4(0x7F000001, 6454), slots);
  // Long enough for one repeat after 333 ms, too short for a second at 666.
  rig->host.Advance(400);
  // ASSERT, not EXPECT: the next line indexes two ticks, so the test must stop here if fewer were
  // sent.
  ASSERT_GE(rig->hub.Fake()->sent_count, 2u);
  EXPECT_EQ(rig->hub.Fake()->ticks[1] - rig->hub.Fake()->ticks[0], 333u);
  rig->hub.RemoveClient(client);
}

}  // namespace

}  // namespace net_out_rep_dlg_test
