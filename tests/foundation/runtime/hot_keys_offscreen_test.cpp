// The hot-key table over the Qt backend on the offscreen platform, which
// offers no global grab: keys act while a window of the program is in front,
// ahead of its shortcuts.
#include "foundation/runtime/hot_keys.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "foundation/log.h"
#include "platform/input/key_event.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace hot_keys_offscreen_test {

namespace {

std::vector<std::string> g_seen;

void First(void*, uint32_t key_code, uint32_t) { g_seen.push_back("first " + std::to_string(key_code)); }
void Second(void*, uint32_t key_code, uint32_t) { g_seen.push_back("second " + std::to_string(key_code)); }

TEST(QtHotKeys, FunctionKeyActsInFrontAheadOfShortcutsAndRegisterAnswersFalse) {
  QLineEdit field;
  int shortcut_fired = 0;
  QAction action(&field);
  action.setShortcut(QKeySequence(Qt::Key_F5));
  field.addAction(&action);
  QObject::connect(&action, &QAction::triggered, [&] { ++shortcut_fired; });
  field.show();
  field.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&field));

  std::vector<std::string> lines;
  SetLogSinkForTesting([&](std::string_view line) { lines.emplace_back(line); });
  LHotKeys& keys = LHotKeys::Global();
  const uint32_t f5 = static_cast<uint32_t>(platform::FKeyToVirtualKey(4));
  EXPECT_FALSE(keys.Register(f5, 0, First, nullptr));
  EXPECT_FALSE(keys.Register(f5, 0, Second, nullptr));
  EXPECT_FALSE(keys.Register(5, 0, First, nullptr));  // no function key: nothing grabbed
  SetLogSinkForTesting({});
  EXPECT_EQ(keys.EntryCount(), 1u);
  EXPECT_EQ(lines.size(), 1u);

  QTest::keyClick(&field, Qt::Key_F5);
  QTest::keyClick(&field, Qt::Key_F5, Qt::ShiftModifier);  // other modifiers: not the hot key
  EXPECT_EQ(g_seen, (std::vector<std::string>{"first 96", "second 96"}));
  EXPECT_EQ(shortcut_fired, 0);
  QTest::keyClick(&field, Qt::Key_A);
  EXPECT_EQ(field.text(), "a");  // other keys reach the window

  keys.Unregister(f5, 0, First, nullptr);
  keys.Unregister(f5, 0, Second, nullptr);
  g_seen.clear();
  QTest::keyClick(&field, Qt::Key_F5);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(shortcut_fired, 1);  // released: the window's shortcut has it again
}

}  // namespace

}  // namespace hot_keys_offscreen_test
