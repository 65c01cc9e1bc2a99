#include <thread>

#include <gtest/gtest.h>

#include "foundation/threads/cond_event.h"
#include "foundation/threads/lengthy_task.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lengthy_task_test {

namespace {

class LengthyTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLengthyTaskProgressHook([this](LLengthyTaskWait& task) {
      ++hook_calls;
      done_when_hooked = task.IsDone();
      if (on_hook) on_hook();
      while (!task.WaitFor(50)) {
      }
    });
  }
  void TearDown() override { SetLengthyTaskProgressHook(nullptr); }

  int hook_calls = 0;
  bool done_when_hooked = true;
  std::function<void()> on_hook;
};

TEST_F(LengthyTaskTest, QuickRoutineReturnsItsResultWithoutProgress) {
  std::thread::id ran_on;
  EXPECT_EQ(RunLengthyTask([&] {
              ran_on = std::this_thread::get_id();
              return int32_t{-42};
            }),
            -42);
  EXPECT_NE(ran_on, std::this_thread::get_id());
  EXPECT_EQ(hook_calls, 0);
}

TEST_F(LengthyTaskTest, SlowRoutineRaisesTheProgressHookOnceAndStillReturns) {
  // The routine finishes only after the hook has been called: the task's
  // first second passes for real here.
  LCondEvent hooked(LCondEvent::Reset::kManual);
  on_hook = [&] { hooked.Set(); };
  EXPECT_EQ(RunLengthyTask([&] {
              hooked.Wait();
              return int32_t{7};
            }),
            7);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_FALSE(done_when_hooked);
}

}  // namespace

}  // namespace lengthy_task_test
