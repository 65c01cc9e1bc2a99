// The back-time dialog answers the time shown on OK, kept within 0 to 10
// seconds, and nothing on Cancel.
#include "console/dialogs/back_time_dlg.h"

#include <gtest/gtest.h>

#include "tests/support/layout_support.h"
#include "tests/support/modal_support.h"
#include "tests/support/window_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace back_time_dlg_test {

namespace {

using Root = modal_support::ModalRoot<CBackTimeDlg>;

class BackTimeDialog : public window_support::WindowTest {
 protected:
  BackTimeDialog() { layout_support::UseAppResources(); }
  Root root;
};

TEST_F(BackTimeDialog, OkAnswersTheTimeShownAndCancelNothing) {
  struct Case {
    const char* typed;  // null: left as shown
    bool ok;
    std::optional<float> answer;
  };
  const Case cases[] = {{nullptr, true, 3.0f}, {"2.5", true, 2.5f}, {"12", true, 10.0f}, {"2.5", false, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "as shown");
    std::string shown;
    root.on_step = [&](CBackTimeDlg& dialog, int) {
      shown = dialog.TimeField().GetText();
      if (c.typed) dialog.TimeField().SetNumText(c.typed);
      c.ok ? Root::Ok(dialog) : Root::Cancel(dialog);
    };
    EXPECT_EQ(RunBackTimeDialog(&root, nullptr, 3.0f), c.answer);
    EXPECT_EQ(shown, "3.0");
  }
}

}  // namespace

}  // namespace back_time_dlg_test
