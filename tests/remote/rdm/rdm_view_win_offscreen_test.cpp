// test-labels: interop
// The RDM view end to end: python3-liblo sends an OSC "/dmx" blob that
// starts with RDM's start code (a GET DEVICE_INFO) to the application's OSC
// input; an OSC module in receive mode passes it down its flow to an RDM
// view, which shows it as an RDM row: "0xCC (RDM SUB=1)", "0x20 GET",
// "0x0060 DEVICE_INFO", every check passed. A blob with start code 0 that
// follows shows as a DMX row. The application runs in-process offscreen
// with a fresh home, in a network namespace of its own; the view's picture
// goes to $QUORVANE_GRAB_DIR when set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/modules/module_mgr.h"
#include "remote/osc/osc_input.h"
#include "remote/osc/osc_win.h"
#include "remote/rdm/rdm_decode.h"
#include "remote/rdm/rdm_view_win.h"
#include "tests/support/offscreen/app_in_process.h"
#include "tests/support/osc_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace rdm_view_win_offscreen_test {

namespace {

// GET DEVICE_INFO from controller 7A70:00000001 to fixture 4A50:000012AB,
// start code first, as the blob carries it.
constexpr char kGetDeviceInfo[] = "cc01184a50000012ab7a7000000001010100000020006000" "03a9";

class RdmViewFromOsc : public app_test::InProcessApp {
 protected:
  void SetUp() override {
    if (std::system("/usr/bin/python3 -c 'import liblo' 2>/dev/null") != 0) {
      GTEST_SKIP() << "python3-liblo is not installed";
    }
  }
  void SendBlob(uint16_t port, const std::string& hex) {
    const std::string command =
        "/usr/bin/python3 -c \"import liblo, sys; liblo.send(('127.0.0.1', int(sys.argv[1])), '/dmx',"
        " ('b', list(bytes.fromhex(sys.argv[2]))))\" " + std::to_string(port) + " " + hex;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
};

TEST_F(RdmViewFromOsc, AnOscBlobWithRdmsStartCodeShowsAsADecodedRdmRow) {
  if (!AloneInNamespace()) return;
  CApplication& application = Start("quorvane-rdm-osc-");
  const uint16_t port = osc_test::FreePort();
  ASSERT_EQ(application.OscIn().Open(port), 0);

  // One flow: OSC (receiving, its received data alone) -> RDM view.
  CModuleMgr& modules = application.Modules();
  CModuleWin* made = nullptr;
  ASSERT_GE(modules.AddModule(0, COscWin::kKind, {}, 0, &made, true), 0);
  auto* osc = dynamic_cast<COscWin*>(made);
  ASSERT_GE(modules.AddModule(0, CRdmViewWin::kKind, {}, 0, &made, true), 0);
  auto* view = dynamic_cast<CRdmViewWin*>(made);
  ASSERT_NE(osc, nullptr);
  ASSERT_NE(view, nullptr);
  osc->OutputPopup().Select(1);
  LMessage(LPopupList_Changed, &osc->OutputPopup(), osc).Send();
  osc->ModePopup().Select(2);
  LMessage(LPopupList_Changed, &osc->ModePopup(), osc).Send();
  view->CaptureBox().SetChecked(true);
  LMessage(LStdCheck_Change, &view->CaptureBox(), view).Send();

  SendBlob(port, kGetDeviceInfo);
  ASSERT_TRUE(PumpUntil([&] { return view->Log().Count() >= 1 && view->List().Rows() >= 1; }));
  const CRdmPacketLog::Entry entry = view->Log().Get(0);
  ASSERT_EQ(RdmClassify(entry.bytes), RdmEntryKind::kRdm);
  RdmFields fields;
  RdmDecode(entry.bytes, &fields);
  EXPECT_EQ(fields.command_class, "0x20 GET");
  EXPECT_EQ(fields.parameter_id, "0x0060 DEVICE_INFO");
  EXPECT_EQ(fields.destination, "4A50:000012AB");
  EXPECT_TRUE(fields.length_ok && fields.data_length_ok && fields.checksum_ok);
  std::string line;
  RdmCsvLine("0.000", entry.bytes, 0, &line);
  EXPECT_EQ(line.substr(0, line.find(',', 6)), "0.000,0xCC (1)");

  // DMX levels after it: a row of their own.
  SendBlob(port, "00ff8010");
  EXPECT_TRUE(PumpUntil([&] { return view->Log().Count() >= 2 && view->List().Rows() >= 2; }));
  EXPECT_EQ(RdmClassify(view->Log().Get(1).bytes), RdmEntryKind::kDmxLevels);
  Grab(*view, "rdmview_from_osc.png");
}

}  // namespace

}  // namespace rdm_view_win_offscreen_test
