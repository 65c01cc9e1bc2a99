// test-labels: interop
// A Switch in the application choosing by a level olad sends, on the wire:
// the chain Art-Net (receiving olad's universe 3) -> Switch -> Art-Net
// (sending universe 9 on lan0) runs while tshark captures lan0. The Switch
// chooses automatically by channel 10 of its input: source 1 is that input
// passed through, source 2 Art-Net for Port-Address 1 from one sender, our
// own 2.0.0.1. Crafted datagrams (tests/remote/net_craft.py) from that
// sender that lie about their length or are no ArtDmx, and a whole one from
// another sender, leave source 2 without data; the good ones, broadcast on
// lan0, feed it. olad's channel 10 at 0, 200 and 50 then puts source 1,
// source 2 and source 1 again on the wire, and tshark decodes every packet
// (olad's, ours, the good crafted ones) without a malformed flag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "engine/modules/module_mgr.h"
#include "foundation/prefs/app_settings.h"
#include "levels/switch/sw_win.h"
#include "remote/artnet/artnet_win.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/wire_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace application_switch_olad_choice_offscreen_test {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kOladUniverse = 3;  // olad's universe 3 leaves as Art-Net universe 3
constexpr uint32_t kOutUniverse = 9;
constexpr int32_t kCraftedPortAddress = 1;  // net_craft.py's ArtDmx
constexpr int32_t kSwitchChannel = 10;

// Sends a crafted ArtDmx to UDP 6454 of `address`.
void Send(const std::string& name, const std::string& address) {
  const std::string command = "python3 '" + wire_test::SourceDir() +
                              "/tests/remote/net_craft.py' send artnet:" + name + " " + address +
                              " 6454";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class SwitchOladChoice : public app_test::InProcessApp {
 protected:
  void TearDown() override {
    if (!m_stop.empty()) {
      std::ofstream(m_stop).put('\n');
      std::system(("kill $(cat '" + m_stop + ".pid' 2>/dev/null) 2>/dev/null").c_str());
    }
    m_olad.Stop();
    InProcessApp::TearDown();
    CArtNetWin::AnyPort() = false;
  }
  // olad's levels of universe 3: the file the loop reads each round.
  void SetOladLevels(const std::string& levels) { std::ofstream(m_levels) << levels << "\n"; }

  wire_test::Olad m_olad;
  std::string m_stop;
  std::string m_levels;
};

TEST_F(SwitchOladChoice, OladsChannelLevelChoosesWhichSourceGoesOnTheWire) {
  if (!wire_test::Have("olad")) GTEST_SKIP() << "olad is not installed";
  if (!wire_test::Have("tshark")) GTEST_SKIP() << "tshark is not installed";
  if (!AloneInNamespace()) return;
  ASSERT_TRUE(m_olad.Start());
  CApplication& application = Start("quorvane-app-switch-choice-");
  application.Settings().SetString(kNetIfNameSetting, "lan0");

  const fs::path capture_file = m_home / "switch.pcapng";
  wire_test::Capture capture("lan0", "-f 'udp port 6454' -w '" + capture_file.string() + "'");
  ASSERT_TRUE(capture.Started()) << capture.Text();

  CModuleMgr& modules = application.Modules();
  CModuleWin* added = nullptr;
  ASSERT_GE(modules.AddModule(0, CArtNetWin::kKind, {}, 0, &added, true), 0);
  auto* input = dynamic_cast<CArtNetWin*>(added);
  ASSERT_GE(modules.AddModule(0, CPlomSwWin::kKind, {}, 0, &added, true), 0);
  auto* window = dynamic_cast<CPlomSwWin*>(added);
  ASSERT_GE(modules.AddModule(0, CArtNetWin::kKind, {}, 0, &added, true), 0);
  auto* output = dynamic_cast<CArtNetWin*>(added);
  ASSERT_TRUE(input && window && output);

  input->SetUniverse(kOladUniverse);
  input->SetDetectsUniverse(false);
  input->OutputPopup().Select(1);  // the received data alone
  LMessage(LPopupList_Changed, &input->OutputPopup(), input).Send();
  input->ModePopup().Select(CNetBaseWin::kModeReceive);
  LMessage(LPopupList_Changed, &input->ModePopup(), input).Send();
  output->SetUniverse(kOutUniverse);
  output->ModePopup().Select(CNetBaseWin::kModeSend);
  LMessage(LPopupList_Changed, &output->ModePopup(), output).Send();

  LRecRef settings(window->Settings().Root());
  settings.SetI32(nullptr, kSwChannel, kSwitchChannel);
  LRecRef(window->SourceRecord(1)).SetU8(nullptr, kSwSourceType, 1);
  LRecRef second(window->SourceRecord(2));
  second.SetU8(nullptr, kSwSourceType, 2);
  second.SetI32(nullptr, kSwPortAddress, kCraftedPortAddress);
  second.SetString(nullptr, kSwSender, LStr("2.0.0.1"));
  settings.SetU8(nullptr, kSwHandChoice, 0);

  // olad sends on change only: its levels are set again twice a second,
  // read from a file the test rewrites.
  m_stop = (m_home / "stop").string();
  m_levels = (m_home / "levels").string();
  SetOladLevels("10,20,30,0,0,0,0,0,0,0");
  const std::string loop = "while [ ! -e '" + m_stop + "' ]; do " + wire_test::Olad::Script() +
                           " run ola_set_dmx -u " + std::to_string(kOladUniverse) + " -d $(cat '" +
                           m_levels + "'); sleep 0.5; done";
  ASSERT_EQ(
      std::system(
          ("(" + loop + ") >/dev/null 2>&1 </dev/null & echo $! > '" + m_stop + ".pid'").c_str()),
      0);

  // olad's plugins start slowly on a loaded machine.
  EXPECT_TRUE(PumpUntil([&] { return window->ShownActive() == 1; }, 90))
      << "channel 10 below 128: source 1";
  EXPECT_TRUE(window->SourceFrame(1).AliveLabel().IsVisible());

  // From the chosen sender: a length past the datagram, a length that lies,
  // a wrong identifier, no ArtDmx at all. From another sender: a whole one.
  for (const char* bad : {"claims_512_holds_100", "length_lies", "eighth_id_byte", "artpoll"})
    Send(bad, "2.0.0.1");
  Send("odd_length", "127.0.0.1");
  EXPECT_FALSE(PumpUntil([&] { return window->Core().SourceAlive(2); }, 2));
  {
    LHostLock lock(*window->Core().Host());
    EXPECT_TRUE(window->Core().Source(2).Data().empty());
  }

  // Good ones, broadcast on lan0 from our address: the last one stays.
  Send("even_length_short", "2.255.255.255");
  Send("full_universe", "2.255.255.255");
  ASSERT_TRUE(PumpUntil([&] { return window->SourceFrame(2).AliveLabel().IsVisible(); }, 90));
  {
    LHostLock lock(*window->Core().Host());
    EXPECT_EQ(window->Core().Source(2).Data().size(), 513u);
  }
  EXPECT_EQ(window->ShownActive(), 1) << "olad's channel 10 still chooses source 1";

  // olad's loop takes the new levels within a second on a quiet machine, and
  // may take a minute on a heavily loaded one.
  SetOladLevels("10,20,30,0,0,0,0,0,0,200");
  EXPECT_TRUE(PumpUntil([&] { return window->ShownActive() == 2; }, 90));
  PumpUntil([] { return false; }, 1);
  SetOladLevels("10,20,30,0,0,0,0,0,0,50");
  EXPECT_TRUE(PumpUntil([&] { return window->ShownActive() == 1; }, 90));
  PumpUntil([] { return false; }, 1);
  ASSERT_TRUE(capture.Stop()) << capture.LastLine();

  // Our universe 9, packet by packet: olad's levels, then the crafted
  // universe (slot n holds n - 1), then olad's with channel 10 at 50.
  const std::vector<std::vector<int>> packets = wire_test::PacketLevels(wire_test::Capture::Read(
      capture_file, "-Y 'artnet.output.universe == " + std::to_string(kOutUniverse) +
                        "' -T fields -e dmx_chan.data_filter"));
  ASSERT_FALSE(packets.empty());
  enum Seen { kNone, kOladLow, kCrafted, kOladAgain } seen = kNone;
  for (const std::vector<int>& levels : packets) {
    ASSERT_GE(levels.size(), static_cast<size_t>(kSwitchChannel));
    const bool olad = levels[0] == 10 && levels[1] == 20 && levels[2] == 30;
    const bool crafted =
        levels.size() == 512 && levels[0] == 0 && levels[1] == 1 && levels[511] == 255;
    EXPECT_TRUE(olad || crafted) << "slot 1 at " << levels[0];
    if (seen == kNone && olad && levels[kSwitchChannel - 1] == 0) seen = kOladLow;
    if (seen == kOladLow && crafted) seen = kCrafted;
    if (seen == kCrafted && olad && levels[kSwitchChannel - 1] == 50) seen = kOladAgain;
  }
  EXPECT_EQ(seen, kOladAgain) << "olad's levels, the crafted universe, olad's again";

  // The good crafted datagrams decode as the lengths they carry.
  EXPECT_EQ(
      wire_test::Capture::Read(capture_file,
                               "-Y 'ip.src == 2.0.0.1 && artnet.output.universe == 1' -T fields "
                               "-e artnet.output.length"),
      "4\n512\n");
  EXPECT_EQ(wire_test::Capture::Malformed(capture_file), "");
}

}  // namespace

}  // namespace application_switch_olad_choice_offscreen_test
