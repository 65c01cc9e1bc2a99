// The player on a cue sheet document: it plays the current list (the main
// one or a sequence's), follows edits of the list and of cue times, takes
// the document's time mode, and mirrors held cue, time, position and
// running into the document's memory fields.
#include "cuesheet/playback/cue_doc_play_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cuesheet/model/cue_sheet_doc.h"
#include "cuesheet/playback/cue_sheet_player.h"
#include "foundation/runtime/main_loop.h"
#include "platform/headless/headless_loop.h"
#include "tests/support/manual_host.h"
#include "tests/support/module_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace cue_doc_play_list_test {

namespace {

using Lines = std::vector<std::string>;

class CueDocPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCueSheetSchemas();
    player.SetOperationRunner(&ran, [](void* context, const SCueOpRef& op) {
      static_cast<Lines*>(context)->push_back(std::string(op.module_name) + ": " + std::string(op.command));
    });
  }
  void TearDown() override { player.AttachDoc(nullptr); }

  void AddCue(int32_t time, const char* module, const char* command, int64_t at = -1) {
    LRecPtr cue = CCueSheetDoc::NewCue();
    LRecRef(cue.get()).SetI32(nullptr, kCueTime, time);
    ASSERT_EQ(doc.InsertOperation(nullptr, cue.get(), 0, CCueSheetDoc::NewOperation("Console", module, 0, command)),
              0);
    ASSERT_GE(doc.InsertCue(nullptr, at < 0 ? doc.CueCount() : at, std::move(cue), false), 0);
  }
  void Run(uint32_t ms) {
    for (uint32_t i = 0; i < ms; ++i) {
      host.Advance(1);
      host.DeliverEvents();
      module_test::RunDueTimers();
    }
  }
  int32_t Field(CueSheetField field) const { return doc.Param(field); }

  engine_test::ManualHost host;
  LHandler root;
  platform::headless::HeadlessLoop events;
  CMainLoopBase main_loop{&root, events};
  CCueSheetDoc doc;
  CCueSheetPlayer player{nullptr, &host, nullptr, nullptr, nullptr};
  Lines ran;
};

TEST_F(CueDocPlayer, PlaysTheDocumentAndMirrorsItsState) {
  AddCue(100, "Stage", "1");
  AddCue(300, "Stage", "2");
  doc.SetParam(nullptr, kCsTimeMode, 1);
  player.AttachDoc(&doc);
  EXPECT_TRUE(player.TimeMode());
  player.Transport().Start();
  EXPECT_EQ(Field(kCsRunning), 1);
  Run(200);
  EXPECT_EQ(ran, (Lines{"Stage: 1"}));
  EXPECT_EQ(Field(kCsPosition), 1);
  EXPECT_EQ(Field(kCsTime), 200);
  player.HandTrigger(0);
  EXPECT_EQ(Field(kCsHeldCue), 0);
  player.HandTrigger(0);
  EXPECT_EQ(Field(kCsHeldCue), -1);
  // A cue inserted before the position moves it on.
  AddCue(50, "Side", "early", 0);
  EXPECT_EQ(player.Position(), 2u);
  EXPECT_EQ(Field(kCsPosition), 2);
  // A cue time edited past the transport time comes due again.
  doc.SetCueTime(nullptr, 1, 250, false);
  EXPECT_EQ(player.Position(), 1u);
  ran.clear();
  Run(100);
  EXPECT_EQ(ran, (Lines{"Stage: 1"}));
  // Time mode switched off in the document stops the transport.
  doc.SetParam(nullptr, kCsTimeMode, 0);
  EXPECT_FALSE(player.TimeMode());
  EXPECT_FALSE(player.IsRunning());
  EXPECT_EQ(Field(kCsRunning), 0);
}

// Every fire notice the document sent: what a cue list showing them hears.
void HeardFire(void* context, LRecChange& change) {
  if (change.kind == LRecChangeKind::kValue && change.field == kCsFireNotice && change.record &&
      change.record->Is(kCueSheetClass, kCueSheetType)) {
    static_cast<std::vector<int32_t>*>(context)->push_back(change.record->GetI32(kCsFireNotice));
  }
}

TEST_F(CueDocPlayer, PassesFireThroughTheDocumentAndItsNoticesTrigger) {
  AddCue(100, "Stage", "1");
  AddCue(200, "Side", "2");
  doc.SetParam(nullptr, kCsTimeMode, 1);
  player.AttachDoc(&doc);
  std::vector<int32_t> fired;
  doc.AddListener(&fired, &HeardFire);
  player.Transport().Start();
  Run(300);
  EXPECT_EQ(fired, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(ran, (Lines{"Stage: 1", "Side: 2"}));
  ran.clear();
  doc.HandCueNotice(1);  // held
  EXPECT_EQ(player.HeldCue(), 1);
  doc.KeyCueNotice(0);   // keys start off: a hand trigger too
  EXPECT_EQ(player.HeldCue(), 0);
  doc.RunOpNotice(1, 0);
  doc.RunOpNotice(1, 1);  // no such operation
  doc.FireCueNotice(5);   // no such cue
  EXPECT_EQ(ran, (Lines{"Side: 2", "Stage: 1", "Side: 2"}));
  doc.RemoveListener(&fired, &HeardFire);
}

TEST_F(CueDocPlayer, TheLoopRangeAndModeComeFromTheDocument) {
  AddCue(100, "Stage", "1");
  AddCue(5000, "Stage", "2");
  doc.SetParam(nullptr, kCsLoopFrom, 50);
  doc.SetParam(nullptr, kCsLoopTo, 400);
  doc.SetParam(nullptr, kCsLoopMode, CPlomTimer::kLoopAndRestart);
  doc.SetParam(nullptr, kCsTimeMode, 1);
  player.AttachDoc(&doc);
  player.LocateToStart();
  EXPECT_EQ(player.Transport().GetTime(), 50);
  player.Transport().Start();
  Run(1000);  // 50 to 400, looped: cue 1 fires on every round, cue 2 never
  EXPECT_EQ(ran, (Lines{"Stage: 1", "Stage: 1", "Stage: 1"}));
}

}  // namespace

}  // namespace cue_doc_play_list_test
