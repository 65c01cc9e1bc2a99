/*
 * Drives a sync source by hand and checks who hears it. The subclass sets a time and notifies on
 * demand; a listener reads that time back from the source and may then remove a listener from
 * inside the callback, changing the list while it is being called. The set test moves a source
 * into a slot and looks it up.
 */
#include "engine/timecode/sync_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/manual_host.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace sync_source_test {

namespace {

class Source final : public CSyncSource {
 public:
  using CSyncSource::CSyncSource;
  void Emit(const CTimeValue& time) {
    SetTime(time);
    NotifyListeners();
  }
};

struct Listener {
  Source* source = nullptr;
  // Null to just listen; otherwise taken off the source after the time is recorded.
  Listener* remove_on_call = nullptr;
  std::vector<uint32_t> heard;  // the times read, in ms
  static void Callback(void* context, CSyncSource* from) {
    auto* self = static_cast<Listener*>(context);
    self->heard.push_back(from->GetTime().ToUnits(1000));
    if (self->remove_on_call)
      self->source->RemoveListener(self->remove_on_call, &Listener::Callback);
  }
};

TEST(SyncSource, ListenersAreAddedOnceAndMayLeaveWhileBeingCalled) {
  engine_test::ManualHost host;
  Source source(&host);
  EXPECT_EQ(source.GetTime(), CTimeValue(30));
  Listener first, second;
  first.source = second.source = &source;
  source.AddListener(&first, &Listener::Callback);
  source.AddListener(&first, &Listener::Callback);
  source.AddListener(&second, &Listener::Callback);
  // The repeated pair of context and callback is not added again: three calls, two listeners.
  EXPECT_EQ(source.ListenerCount(), 2u);
  first.remove_on_call = &second;  // the first takes the second off mid-call
  CTimeValue time(25);
  time.Set(0, 0, 2, 0);
  source.Emit(time);
  EXPECT_EQ(first.heard, (std::vector<uint32_t>{2000}));
  EXPECT_TRUE(second.heard.empty());
  EXPECT_EQ(source.ListenerCount(), 1u);
  first.remove_on_call = &first;  // and itself
  source.Emit(time);
  // The time is recorded before the removal, so this last call still counts.
  EXPECT_EQ(first.heard.size(), 2u);
  EXPECT_EQ(source.ListenerCount(), 0u);
}

TEST(SyncSource, SetHoldsOneSourcePerSlotAndAnswersNullOutsideThem) {
  engine_test::ManualHost host;
  CSyncSourceSet set;
  auto made = std::make_unique<Source>(&host);
  Source* midi = made.get();
  set.Set(CSyncSourceSet::kMidiTimecode, std::move(made));
  EXPECT_EQ(set.Get(CSyncSourceSet::kMidiTimecode), midi);
  EXPECT_EQ(set.Get(CSyncSourceSet::kAudioTimecode), nullptr);
  EXPECT_EQ(set.Get(CSyncSourceSet::kSlots), nullptr);
}

}  // namespace

}  // namespace sync_source_test
