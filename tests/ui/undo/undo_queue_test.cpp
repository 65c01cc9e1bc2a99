/*
 * Checks that edits made below a window become named undo steps in the window's queue, and that
 * the queue replays them in both directions. SetLevel records the old and new value through a
 * pane, RestoreLevel reads them back on replay, and Ready and Choose play the part of the menu.
 * They all work on one global level, which is reset before each test.
 */
#include "ui/undo/undo_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace undo_queue_test {

namespace {

// The window a queue lives in: it hands the queue every message first.
class Window : public LHandler {
 public:
  LMessage Handle(const LMessage& in) override {
    // A message the queue takes ends here; the rest go on to the base handler.
    if (queue.Handle(in)) return LMessage::Empty();
    return LHandler::Handle(in);
  }
  CUNDOQ queue;
};

uint32_t g_level = 0;

void RestoreLevel(uint64_t, CUndoStrm& stream, bool redo) {
  // Undo pops from the end and redo reads from the front, and the comma keeps the second value.
  // For an entry of 10 then 20, undo pops 20 and yields 10, while redo reads 10 and yields 20.
  const uint32_t value = redo ? (stream.ReadU32(), stream.ReadU32()) : (stream.PopU32(), stream.PopU32());
  if (!stream.Failed()) g_level = value;
}

// An edit below the window: old value, then new value.
void SetLevel(LHandler* pane, uint32_t value, std::string_view name) {
  CUndoStrm entry(pane, 0, CUndoStrm::RegisterRestore(&RestoreLevel), name);
  // The old value must be written before g_level is overwritten below.
  entry.WriteU32(g_level);
  entry.WriteU32(value);
  g_level = value;
}

// Collects the commands the queue enables with their titles; a command missing from the map was
// not offered.
std::map<std::string, std::string> Ready(CUNDOQ& queue) {
  std::map<std::string, std::string> enabled;
  queue.EnableCommands([&](std::string_view command, const LStr& title) {
    enabled.emplace(std::string(command), title.ToString());
  });
  return enabled;
}

// The queue asks which command the chosen item carries. False means it did nothing.
bool Choose(CUNDOQ& queue, std::string_view command) {
  return queue.PerformCommand([&](std::string_view carried) { return carried == command; });
}

class UndoQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    g_level = 0;
  }
};

TEST_F(UndoQueueTest, UndoAndRedoAreOfferedWithTheStepsNameAndReplayIt) {
  Window window;
  LHandler pane(&window);
  EXPECT_TRUE(Ready(window.queue).empty());
  EXPECT_FALSE(Choose(window.queue, LStdCmd_Undo));  // left to the menu

  SetLevel(&pane, 10, "Level");
  SetLevel(&pane, 20, "Fade");
  EXPECT_EQ(Ready(window.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Fade"}}));

  EXPECT_TRUE(Choose(window.queue, LStdCmd_Undo));
  EXPECT_EQ(g_level, 10u);
  EXPECT_EQ(Ready(window.queue),
            (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Level"}, {LStdCmd_Redo, "Redo Fade"}}));
  // Undo wins for an item that carries both.
  EXPECT_TRUE(window.queue.PerformCommand([](std::string_view) { return true; }));
  // The level was 10 with both commands on offer: undo gives 0, where redo would have given 20.
  EXPECT_EQ(g_level, 0u);

  EXPECT_TRUE(Choose(window.queue, LStdCmd_Redo));
  EXPECT_TRUE(Choose(window.queue, LStdCmd_Redo));
  EXPECT_EQ(g_level, 20u);
  EXPECT_FALSE(Choose(window.queue, LStdCmd_Redo));
}

TEST_F(UndoQueueTest, ANewEditAfterAnUndoRemovesTheRedoAndRenamesTheUndo) {
  Window window;
  LHandler pane(&window);
  SetLevel(&pane, 10, "Level");
  SetLevel(&pane, 20, "Fade");
  EXPECT_EQ(window.queue.MenuText(false).ToString(), "Undo Fade");  // the texts are now kept
  ASSERT_TRUE(Choose(window.queue, LStdCmd_Undo));
  SetLevel(&pane, 30, "Patch");
  // "Patch" replaces the kept "Undo Fade", and the undone "Fade" can no longer be redone.
  EXPECT_EQ(Ready(window.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Patch"}}));
}

TEST_F(UndoQueueTest, AStepWithoutANameUsesThePlainText) {
  Window window;
  LHandler pane(&window);
  SetLevel(&pane, 10, "");
  EXPECT_EQ(Ready(window.queue), (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo"}}));
  ASSERT_TRUE(Choose(window.queue, LStdCmd_Undo));
  EXPECT_EQ(Ready(window.queue), (std::map<std::string, std::string>{{LStdCmd_Redo, "Redo"}}));
}

TEST_F(UndoQueueTest, NothingIsRecordedWhileAStepReplays) {
  Window window;
  LHandler pane(&window);
  SetLevel(&pane, 10, "Level");
  // A restore routine that edits again must not record a step of its own.
  static LHandler* s_pane = nullptr;
  // The restore lambda captures nothing, so it finds the pane through this static.
  s_pane = &pane;
  {
    CUndoStrm entry(&pane, 0, CUndoStrm::RegisterRestore([](uint64_t, CUndoStrm&, bool) {
                      SetLevel(s_pane, 99, "Inner");
                    }),
                    "Outer");
    entry.WriteU8(0);
  }
  ASSERT_EQ(window.queue.Buffer().UndoCount(), 2u);
  ASSERT_TRUE(Choose(window.queue, LStdCmd_Undo));
  // "Outer" only moves from undo to redo. Had "Inner" been recorded, it would have added an undo
  // step and removed the redo, as any new edit does.
  EXPECT_EQ(window.queue.Buffer().UndoCount(), 1u);
  EXPECT_EQ(window.queue.Buffer().RedoCount(), 1u);
  EXPECT_EQ(Ready(window.queue),
            (std::map<std::string, std::string>{{LStdCmd_Undo, "Undo Level"}, {LStdCmd_Redo, "Redo Outer"}}));
}

}  // namespace

}  // namespace undo_queue_test
