// The timecode control frame laid out from the application's resources in
// a shown frame: which controls the sync source shows, where they lie, and
// what reaches the owner.
#include "cuesheet/timecode/tc_ctl_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/control_support.h"
#include "tests/support/layout_support.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace tc_ctl_frame_test {

namespace {

using control_support::Headless;

class TcCtlFrameTest : public ::testing::Test, protected control_support::ControlFrame {
 protected:
  void SetUp() override {
    layout_support::UseAppResources();
    strip = std::make_unique<CTcCtlFrame>(&frame);
    strip->SetFrame({0, 0, strip->PrefWidth(0), strip->PrefHeight(0)});
    dialog.Take();
  }
  void TearDown() override { strip.reset(); }

  std::vector<LPane*> OffsetPanes() { return {&strip->SyncOffsetLabel(), &strip->SyncOffset()}; }
  std::vector<LPane*> LoopPanes() {
    return {&strip->LoopModeLabel(), &strip->LoopModePopup(), &strip->LoopStart(), &strip->LoopEnd()};
  }
  // The shown controls lie side by side inside the strip.
  void ExpectShownPanesApart(const std::string& context) {
    std::vector<CLRect> shown;
    for (size_t i = 0; i < strip->Children().Count(); ++i) {
      auto* pane = static_cast<LPane*>(strip->Children().At(i));
      if (!pane->IsVisible()) continue;
      const CLRect rect = pane->Frame();
      EXPECT_GT(rect.Width(), 0) << context;
      EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= strip->Frame().Width() &&
                  rect.bottom <= strip->Frame().Height())
          << context << ": a control outside the strip";
      for (const CLRect& other : shown) {
        EXPECT_TRUE(rect.left >= other.right || rect.right <= other.left) << context << ": controls overlap";
      }
      shown.push_back(rect);
    }
  }

  std::unique_ptr<CTcCtlFrame> strip;
};

TEST_F(TcCtlFrameTest, StartsOnInternalTimingWithItsTextsAndZeroTimes) {
  ASSERT_EQ(strip->SyncPopup().CountItems(), CTcCtlFrame::kSyncItems);
  EXPECT_EQ(strip->SyncPopup().GetItemText(0).ToString(), "Internal");
  EXPECT_EQ(strip->SyncPopup().GetItemText(4).ToString(), "Music Player");
  EXPECT_EQ(strip->SyncSource(), CTcCtlFrame::kSyncInternal);
  ASSERT_EQ(strip->LoopModePopup().CountItems(), CTcCtlFrame::kLoopModes);
  EXPECT_EQ(strip->LoopModePopup().GetSelection(), 0);
  EXPECT_EQ(strip->Position().GetText(), "00:00:00:00");
  EXPECT_EQ(strip->SyncOffset().GetText(), " 00:00:00:00") << "the offset is signed";
  EXPECT_EQ(strip->LoopEnd().GetText(), "00:00:00:00");
  EXPECT_EQ(strip->Position().Rate(), 30u);
}

// Internal timing loops and has no offset; an external source is followed
// with an offset and has no loop.
TEST_F(TcCtlFrameTest, TheSyncSourceShowsEitherTheLoopOrTheOffset) {
  const struct {
    int32_t index;
    bool by_user;  // chosen in the pop-up, else set by the owner
    int32_t chosen;
  } cases[] = {
      {CTcCtlFrame::kSyncMidiTimecode, false, CTcCtlFrame::kSyncMidiTimecode},
      {CTcCtlFrame::kSyncInternal, false, CTcCtlFrame::kSyncInternal},
      {CTcCtlFrame::kSyncMusicPlayer, true, CTcCtlFrame::kSyncMusicPlayer},
      {CTcCtlFrame::kSyncInternal, true, CTcCtlFrame::kSyncInternal},
      {CTcCtlFrame::kSyncAudioTimecode, true, CTcCtlFrame::kSyncAudioTimecode},
      {9, false, CTcCtlFrame::kSyncMusicPlayer},
      {-3, false, CTcCtlFrame::kSyncInternal},
  };
  for (const auto& c : cases) {
    if (c.by_user) {
      ASSERT_TRUE(Headless(strip->SyncPopup()).Choose(c.index));
    } else {
      strip->SetSyncSource(c.index);
    }
    const std::string context = "source " + std::to_string(c.index);
    ASSERT_EQ(strip->SyncSource(), c.chosen) << context;
    const bool external = c.chosen != CTcCtlFrame::kSyncInternal;
    for (LPane* pane : OffsetPanes()) EXPECT_EQ(pane->IsVisible(), external) << context;
    for (LPane* pane : LoopPanes()) EXPECT_EQ(pane->IsVisible(), !external) << context;
    EXPECT_TRUE(strip->Position().IsVisible()) << context;
    strip->Relayout();
    ExpectShownPanesApart(context);
  }
}

// A held click or drag reaches the owner once, fixed at the release; the
// owner also hears the pop-ups' changes.
TEST_F(TcCtlFrameTest, TheOwnerHearsFixedTimesAndChoicesButNoMoves) {
  for (CTimeEdit* field : {&strip->Position(), &strip->SyncOffset(), &strip->LoopStart(), &strip->LoopEnd()}) {
    LMessage(CNumVol_Move, field, strip.get()).Send();
    EXPECT_EQ(dialog.Take(), (std::vector<std::string>{})) << "a move stays in the strip";
    LMessage(CNumVol_Fix, field, strip.get()).Send();
    EXPECT_EQ(dialog.Take(), (std::vector<std::string>{"CNumVol_Fix"}));
  }
  ASSERT_TRUE(Headless(strip->LoopModePopup()).Choose(2));
  EXPECT_EQ(dialog.Take(), (std::vector<std::string>{"LStdCtl_Selected", "LPopupList_Changed"}));
  EXPECT_EQ(strip->LoopModePopup().GetSelection(), 2);
}

}  // namespace

}  // namespace tc_ctl_frame_test
