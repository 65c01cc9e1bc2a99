// The OSC module's window: sending each frame as a blob (to 127.0.0.1, or
// looped into this program's listeners when the port is empty), receiving
// messages into its output, the fields' enabling, the status, and the keys
// and the 'OSCI' chunk.
#include "remote/osc/osc_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/modules/module_kinds.h"
#include "engine/modules/module_mgr.h"
#include "foundation/four_cc.h"
#include "foundation/prefs/pref_node.h"
#include "foundation/records/chunk_format.h"
#include "remote/osc/osc_sender.h"
#include "tests/support/chunk_support.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"
#include "tests/support/osc_support.h"
#include "tests/support/pref_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace osc_win_test {

namespace {

using Bytes = std::vector<uint8_t>;

// The window under test with what it needs around it: a sender on a fake port, a hub, and a driver
// whose chain feeds frames in and records what comes out. In the mode popup item 0 is off, 1 sends
// and 2 receives.
class OscWin : public window_support::WindowTest {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    window = Make(driver);
  }
  void TearDown() override {
    // The window points at members declared above it and has to go before the base class takes its
    // own things down; left to the destructor it would go after.
    window.reset();
    window_support::WindowTest::TearDown();
  }
  // Windows made here share the hub and the sender but can have a driver of their own, which lets
  // two of them stand side by side.
  std::unique_ptr<COscWin> Make(CNetDriver& for_driver) {
    return std::make_unique<COscWin>(&manager, nullptr, &host, &for_driver, &hub, sender);
  }
  void Choose(COscWin& win, LPopupList& popup, int32_t item) {
    // The item is set before the message, as the window is told of a change that has already
    // happened.
    popup.Select(item);
    LMessage(LPopupList_Changed, &popup, &win).Send();
  }
  void Type(COscWin& win, LEditText& field, std::string_view text) {
    field.SetText(text);
    LMessage(LEditText_Change, &field, &win).Send();
  }
  // A frame of `slots` into the module's input, on the worker.
  void Frame(std::initializer_list<uint8_t> slots) {
    LHostLock lock(host);
    chain.source.Send(slots);
  }
  void ReadChunks(COscWin& win, const Bytes& inner) {
    Bytes bytes = chunk_test::InParentChunk(inner);
    LVectorStrm stream(bytes, 0);
    LChunkReader parent(stream);
    win.ReadChunk(parent);
  }

  window_support::WindowOwner manager;
  engine_test::ManualHost host;
  COscInHub hub{&host};
  osc_test::FakeSender fake{host};
  osc_test::FakePort* const port = fake.port;
  COSCSender_UDP* const sender = fake.sender.get();
  CNetDriver driver{nullptr, &host};
  engine_test::Chain chain{host, driver};
  std::unique_ptr<COscWin> window;
};

TEST_F(OscWin, SendModeSendsEachFrameAsABlobToTheLocalHost) {
  EXPECT_EQ(window->GetRunning(), COscWin::Running::kStopped);
  Frame({1, 2});
  EXPECT_TRUE(port->sent.empty());  // off

  Type(*window, window->PortField(), "9001");
  Choose(*window, window->ModePopup(), 1);
  EXPECT_EQ(window->GetRunning(), COscWin::Running::kSending);
  EXPECT_EQ(window->GetStatus(), COscWin::kStatusRunning);
  Frame({});  // the start code alone: a 1-byte blob and three zeros
  ASSERT_EQ(port->sent.size(), 1u);
  // The address takes 8 bytes, as /dmx and its zero are 5 and get padded; then 4 for the type tag,
  // 4 for the size and 4 for the blob with its padding: 20 in all.
  EXPECT_EQ(port->sent[0], (Bytes{'/', 'd', 'm', 'x', 0, 0, 0, 0, ',', 'b', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(port->last_destination.Equals(CNetAddr::IPv4(0x7F000001, 9001)));
  // The sender keeps one datagram in flight, so without this the next frame would wait in the
  // queue.
  port->Complete();
  Frame({10, 20, 30});
  ASSERT_EQ(port->sent.size(), 2u);
  EXPECT_EQ(Bytes(port->sent[1].begin() + 12, port->sent[1].end()), (Bytes{0, 0, 0, 4, 0, 10, 20, 30}));
  port->Complete();

  // No address: nothing goes.
  Choose(*window, window->ModePopup(), 0);
  Type(*window, window->AddressField(), "");
  Choose(*window, window->ModePopup(), 1);
  Frame({1});
  EXPECT_EQ(port->sent.size(), 2u);
}

TEST_F(OscWin, AnEmptyPortLoopsFramesIntoThisProgramsListeners) {
  CNetDriver other_driver{nullptr, &host};
  std::unique_ptr<COscWin> receiver = Make(other_driver);
  Choose(*receiver, receiver->ModePopup(), 2);
  EXPECT_EQ(receiver->GetRunning(), COscWin::Running::kReceiving);

  Type(*window, window->PortField(), "");
  // -1 stands for no port and selects the loop through the hub.
  EXPECT_EQ(window->DestPort(), -1);
  Choose(*window, window->ModePopup(), 1);
  Frame({7, 8, 9});
  // Nothing reached the fake port, so the frame went through the hub; neither window's address was
  // changed, so both use the same one.
  EXPECT_TRUE(port->sent.empty());
  const SOscDmxFrame& got = receiver->ReceivedFrames()[0];
  ASSERT_EQ(got.length, 4);
  EXPECT_EQ(Bytes(got.bytes.begin(), got.bytes.begin() + 4), (Bytes{0, 7, 8, 9}));
}

TEST_F(OscWin, ReceiveModePutsChannelsOnTheOutput) {
  Choose(*window, window->OutputPopup(), 1);  // the received frames are output
  Choose(*window, window->ModePopup(), 2);
  COscPattern pattern;
  auto dispatch = [&](std::string_view address, COscArg arg) {
    pattern.Compile(address);
    LHostLock lock(host);
    hub.Dispatch(pattern, COscArgList{arg});
  };
  dispatch("/dmx/12", COscArg::Float(0.5f));
  // The output is sent on the host's clock, so time has to pass before the sink sees the new
  // levels.
  host.Advance(50);
  ASSERT_GT(chain.sink.Count(), 0u);
  ASSERT_GE(chain.sink.Last().slots.size(), 12u);
  // The sink's slots leave out the start code, so channel 12 is at index 11, where the received
  // frame has it at 12. The float 0.5 becomes 127.
  EXPECT_EQ(chain.sink.Last().slots[11], 127);
  dispatch("/dmx/*", COscArg::Int(255));
  host.Advance(50);
  ASSERT_EQ(chain.sink.Last().slots.size(), 512u);
  for (uint8_t level : chain.sink.Last().slots) ASSERT_EQ(level, 255);

  // Off: nothing more is taken.
  Choose(*window, window->ModePopup(), 0);
  dispatch("/dmx/1", COscArg::Int(3));
  EXPECT_EQ(window->ReceivedFrames()[0].bytes[1], 255);
}

TEST_F(OscWin, FieldsAreEnabledByModeAndTheStatusTellsASenderRefusal) {
  // A letter stands for an enabled field and a dash for a disabled one, so P- means that the port
  // alone can be edited.
  auto enabled = [&] {
    return std::string(window->PortField().IsEnabled() ? "P" : "-") + (window->AddressField().IsEnabled() ? "A" : "-");
  };
  EXPECT_EQ(enabled(), "PA");
  Choose(*window, window->ModePopup(), 2);
  EXPECT_EQ(enabled(), "P-");
  // The fake refuses to open with 2, which is shown as in use; 1 becomes the general failure
  // below.
  port->open_result = 2;
  Choose(*window, window->ModePopup(), 1);
  // The fields follow the chosen mode and not the running state: sending was refused, yet both
  // stay disabled until the mode is off.
  EXPECT_EQ(enabled(), "--");
  EXPECT_EQ(window->GetStatus(), COscWin::kStatusInUse);
  EXPECT_EQ(window->GetRunning(), COscWin::Running::kStopped);
  EXPECT_EQ(window->StatusText().View(), "The OSC port is in use");
  port->open_result = 1;
  Choose(*window, window->ModePopup(), 1);
  EXPECT_EQ(window->GetStatus(), COscWin::kStatusFailed);
  Choose(*window, window->ModePopup(), 0);
  EXPECT_EQ(enabled(), "PA");
  EXPECT_EQ(window->GetStatus(), COscWin::kStatusOff);
}

TEST_F(OscWin, KeysAndChunkRoundTripAndAShortChunkKeepsTheTexts) {
  Choose(*window, window->ModePopup(), 2);
  Choose(*window, window->OutputPopup(), 3);
  Type(*window, window->PortField(), "9100");
  Type(*window, window->AddressField(), "/levels");
  Bytes written;
  LVectorStrm out(written);
  {
    LChunkWriter parent(out, FourCC("MDUI"));
    window->WriteChunk(parent);
  }
  // Two 16-bit values and two zero-ended texts: 2 + 2 + 5 + 8 = 17. The odd size gets a pad byte
  // that it doesn't count, so the chunk takes 8 + 17 + 1 = 26 bytes.
  const Bytes osci = {
      'O', 'S', 'C', 'I', 0, 0, 0, 17,  //
      0, 2,                             // opmode: receive
      0, 3,                             // dmxout: the higher of both
      '9', '1', '0', '0', 0,            // udpport
      '/', 'l', 'e', 'v', 'e', 'l', 's', 0,
      0,  // pad
  };
  // The first 8 bytes are the parent's header. More data follows this chunk, so the length is
  // compared as greater.
  ASSERT_GT(written.size(), 8 + osci.size());
  EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 8 + static_cast<long>(osci.size())), osci);

  CNetDriver other_driver{nullptr, &host};
  std::unique_ptr<COscWin> copy = Make(other_driver);
  ReadChunks(*copy, Bytes(written.begin() + 8, written.end()));
  EXPECT_EQ(copy->ModePopup().GetSelection(), 2);
  EXPECT_EQ(copy->OutputPopup().GetSelection(), 3);
  EXPECT_EQ(copy->PortField().GetText(), "9100");
  EXPECT_EQ(copy->AddressField().GetText(), "/levels");
  EXPECT_EQ(copy->GetRunning(), COscWin::Running::kReceiving);

  // Only opmode and dmxout: the texts stay.
  ReadChunks(*copy, Bytes{'O', 'S', 'C', 'I', 0, 0, 0, 4, 0, 0, 0, 1});
  EXPECT_EQ(copy->ModePopup().GetSelection(), 0);
  EXPECT_EQ(copy->OutputPopup().GetSelection(), 1);
  EXPECT_EQ(copy->PortField().GetText(), "9100");
  EXPECT_EQ(copy->AddressField().GetText(), "/levels");

  Bytes prefs;
  LVectorStrm stream(prefs);
  LPrefStore store(stream);
  LPrefNode node(store, "osc");
  window->WriteKeys(node);
  EXPECT_EQ(node.GetInt("opmode", -1), 2);
  EXPECT_EQ(node.GetInt("dmxout", -1), 3);
  LStr text;
  node.GetString("oscaddr", text);
  EXPECT_EQ(text.View(), "/levels");
  std::unique_ptr<COscWin> third = Make(other_driver);
  third->ReadKeys(node);
  EXPECT_EQ(third->PortField().GetText(), "9100");
  EXPECT_EQ(third->DestPort(), 9100);
  EXPECT_EQ(third->GetRunning(), COscWin::Running::kReceiving);
}

// The module list document carries the window's settings: an OSC module
// written by one manager comes back in another with its mode, output, port
// and address, running as it was, and writes the same bytes again.
TEST_F(OscWin, ModuleListDocumentCarriesTheSettingsThroughTheManager) {
  // The manager makes windows by their kind, and a window made that way takes the hub and the
  // sender from the published objects, so both steps come before the first AddModule.
  RegisterModuleKind(COscWin::kKind, &COscWin::Make);
  PublishOscObjects(&hub, nullptr, sender);
  // Undoes the registration even when an ASSERT leaves the test early. Declared before the
  // managers, it runs after they are destroyed.
  struct Cleanup {
    ~Cleanup() {
      PublishOscObjects(nullptr, nullptr, nullptr);
      ClearModuleKindsForTesting();
    }
  } cleanup;
  const auto write = [](CModuleMgr& from) {
    Bytes bytes;
    LVectorStrm stream(bytes);
    from.WriteDoc(stream);
    return bytes;
  };
  CModuleMgr first{nullptr, &host};
  first.AddInterface(0);
  CModuleWin* made = nullptr;
  ASSERT_GE(first.AddModule(0, COscWin::kKind, "Tablet", 0, &made, false), 0);
  auto* osc = dynamic_cast<COscWin*>(made);
  ASSERT_NE(osc, nullptr);
  Choose(*osc, osc->ModePopup(), 2);
  Choose(*osc, osc->OutputPopup(), 3);
  Type(*osc, osc->PortField(), "9100");
  Type(*osc, osc->AddressField(), "/levels");
  const Bytes written = write(first);
  first.RemoveAllFlows();

  CModuleMgr second{nullptr, &host};
  // The stream reads from a copy, which leaves the first bytes untouched for the comparison at the
  // end.
  Bytes copy = written;
  LVectorStrm stream(copy, 0);
  second.ReadDoc(stream);
  ASSERT_EQ(second.FlowCount(), 1u);
  ASSERT_EQ(second.Flow(0).chain.Count(), 1u);
  const CModuleEntry& entry = second.Flow(0).chain.At(0);
  EXPECT_EQ(entry.display_name.View(), "Tablet #1");
  auto* back = dynamic_cast<COscWin*>(entry.window.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ModePopup().GetSelection(), 2);
  EXPECT_EQ(back->OutputPopup().GetSelection(), 3);
  EXPECT_EQ(back->PortField().GetText(), "9100");
  EXPECT_EQ(back->AddressField().GetText(), "/levels");
  EXPECT_EQ(back->GetRunning(), COscWin::Running::kReceiving);
  // Writing again and comparing the bytes also covers what the checks above don't ask for.
  EXPECT_EQ(write(second), written);
  second.RemoveAllFlows();
}

}  // namespace

}  // namespace osc_win_test
