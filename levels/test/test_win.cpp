/*
 * Runs the test module's window: four numeric fields and a button that sends their values to the
 * test driver as one pattern. Edits take effect only through Apply, which the button, Return or
 * Enter and, for a rate above 0, AfterRead call.
 */
#include "levels/test/test_win.h"

#include <utility>

#include "engine/modules/module_mgr.h"
#include "ui/panes/key_state.h"

namespace {

constexpr uint8_t kEnterKey = 3;
constexpr uint8_t kReturnKey = 13;

// In Field order.
constexpr SLevelFieldInfo kTestFields[CTestWin::kFieldCount] = {
    {"dimmers", 0, 512, 512},
    {"dimmer", 1, 512, 1},
    {"value", 0, 255, 0},
    {"contin", 0, 840, 0},
};

}  // namespace

CTestWin::CTestWin(LHandler* manager, LPane* window_parent, CTestDriver* driver)
    : CFieldLevelWin(manager, window_parent, &SavedPlace(), kTextsName, kTagTest, kTestFields),
      m_driver(driver),
      m_apply(this) {
  m_apply.SetTitle(Texts().GetString(1).View());
  MakeFields(2);
  m_apply.SetDefault(true);
  FinishLayout(kDefaultPlace);
}

CTestWin::~CTestWin() = default;

bool CTestWin::Make(const SModuleMakeArgs& args, SModuleParts& parts) {
  // The window gets a plain pointer to the driver, so the driver is made first; parts then owns
  // both.
  auto driver = std::make_unique<CTestDriver>(&args.manager, args.host);
  parts.window = std::make_unique<CTestWin>(&args.manager, args.window_parent, driver.get());
  parts.driver = std::move(driver);
  return true;
}

// Without a driver this does nothing.
void CTestWin::Apply() {
  if (m_driver) m_driver->SetPattern(Value(kSlots), Value(kChannel), Value(kLevel), Value(kRate));
}

void CTestWin::AfterRead() {
  // With a rate of 0 the values just wait in the fields until they are applied by hand.
  if (Value(kRate) > 0) Apply();
}

LMessage CTestWin::Handle(const LMessage& in) {
  if (in.Is(LStdCtl_Selected) && in.Origin() == &m_apply) {
    Apply();
    return LMessage::Empty();
  }
  if (in.Is(LKeyboard_Down)) {
    // Return and Enter press the default button, as in a dialog.
    const LKeyState* keys = LKeyState::Instance();
    // Without a key state the key is 0, which matches neither key and falls through to the base.
    const uint8_t key = keys ? keys->Character() : 0;
    if (key == kReturnKey || key == kEnterKey) {
      // The key is used up even when the button is inactive and nothing is applied.
      if (m_apply.IsActive()) Apply();
      return LMessage::Empty();
    }
  }
  return CFieldLevelWin::Handle(in);
}
