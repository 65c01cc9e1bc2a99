// The timing dialog over a fake interface: a typed value is clamped to its
// field's range and sent at once, and a refusal is told while a missing
// device is not.
// tests/engine/modules/sig_param_dlg.png is a picture of the dialog for
// review, made with: quorvane-shot scene sigparam
// tests/engine/modules/sig_param_dlg.png
#include "engine/modules/sig_param_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/native_text_field_headless.h"
#include "tests/support/engine_support.h"
#include "tests/support/layout_support.h"
#include "tests/support/module_support.h"
#include "tests/support/window_support.h"
#include "ui/dialogs/message_dialog.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sig_param_dlg_test {

namespace {

// The top of the chain: presses OK on every message box and keeps its text.
class BoxRoot : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    if (auto* box = dynamic_cast<CSimpleMessageDialog*>(in.Origin()); box && in.Is(LHandler_Mode)) {
      messages.push_back(box->Message());
      LMessage(LDialog_Default, box, box).Send();
      return LMessage::Empty();
    }
    return LHandler::Handle(in);  // back to its origin, as the application's root does
  }
  std::vector<std::string> messages;
};

class SigParamDialog : public window_support::WindowTest {
 protected:
  SigParamDialog() {
    layout_support::UseAppResources();
    devices.Attach("0004", "AB12", 0);
    holders.holders = {&first, &second};
    holders.active = &second;
  }

  std::vector<CDmxTiming> Sent() const {
    std::vector<CDmxTiming> sent;
    for (const auto& [path, timing] : devices.wire.timings) sent.push_back(timing);
    return sent;
  }

  engine_test::ManualHost host;
  module_test::FakeDevices devices;
  CDmxIoH first{nullptr, &host};
  CDmxIoH second{nullptr, &host};
  SDmxIfcHolders holders;
  BoxRoot root;
};

TEST_F(SigParamDialog, TypedBreakIsClampedToItsRangeAndSentAtOnce) {
  ASSERT_EQ(second.Open("usb/AB12.0004/0"), 0);
  CSigParamDlg dialog(&root, nullptr, holders);
  // The headless desktop makes nothing key: the dialog is told it is.
  for (LPaneState state :
       {LPaneState::kFocus, LPaneState::kShown, LPaneState::kActivate, LPaneState::kKeyWindow}) {
    dialog.ChangeState(state);
  }
  CNumVol& field = dialog.FieldPane(CSigParamDlg::kBreakField);
  EXPECT_EQ(field.GetText(), "176") << "the interface's own break before a flow's is shown";
  field.RequestFocus();
  ASSERT_TRUE(field.IsEditing());
  auto& text = *platform::headless::SystemHeadlessTextFields().Newest();
  text.SelectAll();
  text.Type("400");
  field.ChangeState(LPaneState::kUnfocus);
  EXPECT_EQ(field.GetText(), "347");
  EXPECT_EQ(Sent(), (std::vector<CDmxTiming>{{255, 0, 0}}));
  EXPECT_EQ(dialog.ShownTiming(), (CDmxTiming{255, 0, 0}));
}

TEST_F(SigParamDialog, ARefusalIsToldAndAMissingDeviceIsNot) {
  CSigParamDlg dialog(&root, nullptr, holders);
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "refused by the device" : "no device");
    if (open) {
      ASSERT_EQ(second.Open("usb/AB12.0004/0"), 0);
      devices.wire.set_status = CDmxTimingReq::kRefused;
    }
    CNumVol& field = dialog.FieldPane(CSigParamDlg::kMbsField);
    field.SetValue(4);
    LMessage(CNumVol_Fix, &field, &dialog).Send();
    EXPECT_EQ(root.messages.size(), open ? 1u : 0u);
  }
  LStrListResRef texts;
  texts.Open(LResKey(kSigParamDlgName), nullptr, kResTypeStrings);
  EXPECT_EQ(root.messages.back(), texts.GetString(6).View());
}

}  // namespace

}  // namespace sig_param_dlg_test
