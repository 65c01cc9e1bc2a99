// The Switch window: its settings record reaches the sources and the panes,
// the source frames write back what the user edits, and the settings survive
// the module list's chunk and the preference keys.
#include "levels/switch/sw_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "tests/support/engine_support.h"
#include "tests/support/level_window_support.h"
#include "tests/support/net_dmx_fake.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sw_win_test {

namespace {

using level_window_support::Bytes;

// Gives the tests short ways to the window's settings: the root record, one source's record, and a
// number field edited as a user would. Tests change either the controls or the records and then
// look at the other side and at the core.
class SwitchWin : public level_window_support::LevelWindowTest<CPlomSwWin, CNetDriver> {
 protected:
  // An override replaces the base set-up, so that has to be called by hand; the schema calls stay
  // ahead of it.
  void SetUp() override {
    SwSettingsSchema();
    SwSourceSchema();
    LevelWindowTest::SetUp();
  }
  LRecRef Root() { return LRecRef(window->Settings().Root()); }
  LRecRef Source(uint8_t index) { return LRecRef(window->SourceRecord(index)); }
  // Plays a finished edit: the value is set first, then the field's parent is told, with the field
  // as the sender.
  void Fix(CNumVol& field, float value) {
    field.SetValue(value);
    LMessage(CNumVol_Fix, &field, field.Parent()).Send();
  }
};

TEST_F(SwitchWin, SourceFrameEditsReachTheRecordAndTheSources) {
  CSwSourceFrame& frame = window->SourceFrame(2);
  EXPECT_EQ(window->Settings().Root()->ItemCount(kSwSources), 3u);  // source n is item n
  frame.TypePopup().Select(2);
  LMessage(LPopupList_Changed, &frame.TypePopup(), &frame).Send();
  EXPECT_EQ(Source(2)->GetU8(kSwSourceType), 2);
  EXPECT_TRUE(frame.ArtNetFrame().IsVisible());
  EXPECT_FALSE(frame.OscFrame().IsVisible());
  // Net 127, sub-net 15, universe 15: the highest Port-Address.
  Fix(frame.NetField(), 127);
  Fix(frame.SubNetField(), 15);
  Fix(frame.UniverseField(), 15);
  // The three fields pack into one number: 127 * 256 + 15 * 16 + 15 = 32767.
  EXPECT_EQ(Source(2)->GetI32(kSwPortAddress), 32767);
  frame.SenderField().SetText("10.0.0.5");
  LMessage(LEditText_Change, &frame.SenderField(), &frame.ArtNetFrame()).Send();
  {
    // The core is read under the host lock, and the braces release it before the next edit is
    // sent.
    LHostLock lock(host);
    EXPECT_EQ(window->Core().Source(2).Type(), SwSourceType::kArtNet);
    EXPECT_EQ(window->Core().Source(2).PortAddress(), 32767u);
    EXPECT_EQ(window->Core().Source(2).Filter(), 0x0A000005u);
  }
  // A sender text that is no address takes nothing, and the frame says so.
  frame.SenderField().SetText("10.0.0.x");
  LMessage(LEditText_Change, &frame.SenderField(), &frame.ArtNetFrame()).Send();
  {
    LHostLock lock(host);
    EXPECT_EQ(window->Core().Source(2).Filter(), 0u);
  }
  EXPECT_TRUE(frame.AliveLabel().IsVisible());
  EXPECT_EQ(frame.AliveLabel().Text(), "Sender is no address");
  // OSC shows only its own frame.
  frame.TypePopup().Select(3);
  LMessage(LPopupList_Changed, &frame.TypePopup(), &frame).Send();
  EXPECT_FALSE(frame.ArtNetFrame().IsVisible());
  EXPECT_TRUE(frame.OscFrame().IsVisible());
  // The sender text is still the bad one, but it no longer matters once the type is OSC, so the
  // message goes away.
  EXPECT_FALSE(frame.AliveLabel().IsVisible());
}

TEST_F(SwitchWin, ButtonsAndChannelFieldSetTheChoice) {
  LRecRef(window->SourceRecord(1)).SetU8(nullptr, kSwSourceType, 1);
  window->SourceFrame(2).Button().SetState(1);
  LMessage(LStdCtl_Selected, &window->SourceFrame(2).Button(), &window->SourceFrame(2)).Send();
  EXPECT_EQ(Root()->GetU8(kSwHandChoice), 2);
  EXPECT_EQ(window->ShownActive(), 2);
  // The test set only the state of source 2's button. The window has to keep the three buttons
  // exclusive by itself.
  EXPECT_TRUE(window->SourceFrame(2).Button().IsOn());
  EXPECT_FALSE(window->SourceFrame(1).Button().IsOn());
  EXPECT_FALSE(window->AutoButton().IsOn());
  // No state is set on the button beforehand, so its being on below has to come from the window,
  // following the hand choice of 0.
  LMessage(LStdCtl_Selected, &window->AutoButton(), window->AutoButton().Parent()).Send();
  EXPECT_EQ(Root()->GetU8(kSwHandChoice), 0);
  EXPECT_TRUE(window->AutoButton().IsOn());
  Fix(window->ChannelField(), 512);
  EXPECT_EQ(Root()->GetI32(kSwChannel), 512);
  // This lock lasts to the end of the test, so steps added below it would run with it held.
  LHostLock lock(host);
  EXPECT_EQ(window->Core().SwitchChannel(), 512u);
}

TEST_F(SwitchWin, SettingsSurviveTheChunkAndTheKeys) {
  Root().SetU8(nullptr, kSwHandChoice, 2);
  Root().SetI32(nullptr, kSwChannel, 300);
  Source(2).SetU8(nullptr, kSwSourceType, 3);
  Source(2).SetString(nullptr, kSwOscAddress, LStr("/desk"));
  Source(1).SetU8(nullptr, kSwSourceType, 2);
  Source(1).SetString(nullptr, kSwSender, LStr("192.168.1.20"));
  // 0x123 is net 1, sub-net 2, universe 3, or 291; three different digits would show up a mix-up
  // of the parts.
  Source(1).SetI32(nullptr, kSwPortAddress, 0x123);

  // Looks at a restored window on three levels: its record, its channel field and its core.
  // Loading must therefore also pass the settings on, not just fill the record.
  auto check = [&](CPlomSwWin& other) {
    const LRec* root = other.Settings().Root();
    EXPECT_EQ(root->GetU8(kSwHandChoice), 2);
    EXPECT_EQ(root->GetI32(kSwChannel), 300);
    // A failure here leaves only this lambda, before the source records are fetched; the calling
    // test goes on.
    ASSERT_EQ(root->ItemCount(kSwSources), 3u);
    EXPECT_EQ(other.SourceRecord(2)->GetString(kSwOscAddress).View(), "/desk");
    EXPECT_EQ(other.SourceRecord(1)->GetString(kSwSender).View(), "192.168.1.20");
    EXPECT_EQ(other.ChannelField().GetValue(), 300);
    LHostLock lock(host);
    EXPECT_EQ(other.Core().HandChoice(), 2);
    EXPECT_EQ(other.Core().SwitchChannel(), 300u);
    EXPECT_EQ(other.Core().Source(1).Type(), SwSourceType::kArtNet);
    EXPECT_EQ(other.Core().Source(1).PortAddress(), 0x123u);
    EXPECT_EQ(other.Core().Source(2).OscAddress(), "/desk");
  };

  Bytes bytes;
  {
    LVectorStrm stream(bytes);
    LChunkWriter parent(stream, FourCC("TEST"));
    window->WriteChunk(parent);
  }
  // 'SWCH' comes first, holding the record chunk of class 'ZOZO'.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "SWCH");
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "ZOZO");
  {
    // A second window with its own driver starts without the edits above, so what it shows was
    // read from the bytes. The driver is declared first because the window gets its address and
    // must be destroyed before it.
    CNetDriver driver2(nullptr, &host);
    CPlomSwWin other(&manager, nullptr, &host, &driver2);
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    other.ReadChunk(parent);
    check(other);
  }

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "switch");
  window->WriteKeys(node);
  {
    // Opened to find, not to create, so the node is there only if WriteKeys made it.
    LPrefNode settings(node, "swset", LPrefOpen::kFindOnly);
    ASSERT_TRUE(settings.IsOpen());
    EXPECT_EQ(settings.GetInt("swch", 0), 300);
  }
  CNetDriver driver3(nullptr, &host);
  CPlomSwWin other(&manager, nullptr, &host, &driver3);
  other.ReadKeys(node);
  check(other);
}

TEST_F(SwitchWin, WarnsWhileAnArtNetSourceHasNoWorkingPort) {
  net_dmx_test::FakeHub hub(&host);
  CNetDriver driver2(nullptr, &host);
  SSwLinks links;
  links.hub = &hub;
  CPlomSwWin other(&manager, nullptr, &host, &driver2, links);
  EXPECT_EQ(other.Status().Text(), "");
  // Changing the record is enough for the warning to appear: no control is touched and no refresh
  // is asked for. Type 2 is Art-Net.
  LRecRef(other.SourceRecord(1)).SetU8(nullptr, kSwSourceType, 2);
  EXPECT_EQ(other.Status().Text(), "No Art-Net reception: the Art-Net port is not receiving.");
  // The way back takes more steps: the transport starts, the clock moves on by 1 ms, and the
  // window is refreshed by hand before its status is read.
  hub.SetTransport(CNetDmxMerge::Mode::kProtocol);
  host.Advance(1);
  other.Refresh();
  EXPECT_EQ(other.Status().Text(), "");
}

}  // namespace

}  // namespace sw_win_test
