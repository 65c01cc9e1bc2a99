// The fader list as a user reaches it: its gains dragged onto a console's
// scene list become a scene, a curve number typed into a channel's field
// (and confirmed) assigns it, a channel without a curve shows an empty
// field, and a click in the sliders' band starts the drag, whose picture is
// the list where it stands on the screen.
#include "levels/attenuator/att_fader_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/window/dmx_line_state.h"
#include "foundation/records/chunk_payload.h"
#include "levels/attenuator/att_curves.h"
#include "platform/headless/drag_drop_headless.h"
#include "tests/support/rec_support.h"
#include "tests/support/scene_list_support.h"
#include "ui/dnd/dragger.h"

namespace att_fader_list_test {
namespace {

class FaderList : public scene_list_test::SceneFrameTest {
 protected:
  void SetUp() override {
    SceneFrameTest::SetUp();
    fader_window = std::make_unique<LFrame>(&fader_owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
    fader_window->SetWindowContentRect({50, 500, 650, 800});
    faders = std::make_unique<CAttFaderList>(fader_window.get(), fader_window.get(), set);
    faders->SetFrame({0, 0, 600, 260});
  }
  void TearDown() override {
    faders.reset();
    fader_window.reset();
    SceneFrameTest::TearDown();
  }

  // The cell of a channel as a live frame, loaded.
  CAttFaderCell& Cell(int32_t channel) {
    const CCellListPane::CellRef ref(*faders, {channel, 0}, false);
    return static_cast<CAttFaderCell&>(*ref.Frame());
  }
  std::optional<std::vector<uint8_t>> Item(uint32_t type) {
    const LHandle<LScrapData> payload = faders->DragPayload();
    for (SSLink* link = payload->Items().First(); link && link != SSLink::End(); link = link->Next()) {
      const auto* item = static_cast<const LScrapItem*>(link);
      if (item->type_code == type) return std::vector<uint8_t>(item->Bytes().begin(), item->Bytes().end());
    }
    return std::nullopt;
  }

  rec_test::UndoHost fader_owner{4 * 1024 * 1024};
  CAttCurveSet set{&fader_owner, nullptr};
  std::unique_ptr<LFrame> fader_window;
  std::unique_ptr<CAttFaderList> faders;
};

TEST_F(FaderList, GainsDraggedOntoTheScenesBecomeASceneOfTheirLevels) {
  CChanGainTable gains;
  gains.gain[0] = 128;
  gains.gain[1] = 256;
  gains.gain[2] = 0;
  set.ApplyGainTable(nullptr, gains);
  const std::optional<std::vector<uint8_t>> scene = Item(SceneDragFlavor().code);
  ASSERT_TRUE(scene);
  ASSERT_TRUE(DropItem(*scene, AtGap(0)));
  ASSERT_EQ(scenes.Count(), 1u);
  EXPECT_EQ(Level(0, 1), 128) << "(128 x 255 + 128) >> 8";
  EXPECT_EQ(Level(0, 2), 255);
  EXPECT_EQ(Level(0, 3), 0);
  EXPECT_EQ(Level(0, 512), 255);
}

TEST_F(FaderList, AConfirmedCurveNumberAssignsTheSelectionAndAnEmptyFieldMeansNone) {
  for (int k = 0; k < 3; ++k) set.InsertCurve(nullptr, set.CurveCount(), std::make_unique<CAttCurve>());
  EXPECT_EQ(Cell(9).Curve().GetText(), "") << "no curve";
  faders->SetSelection(CLRegion::Create({0, 0, 20, 1}));
  CAttFaderCell& cell = Cell(9);
  cell.Curve().SetValue(3.0f);
  LMessage(CNumVol_Fix, &cell.Curve(), faders.get()).Send();
  for (uint32_t c = 0; c < 20; ++c) EXPECT_EQ(set.ChannelCurve(c), 3) << c;
  EXPECT_EQ(set.ChannelCurve(20), 0);
  EXPECT_EQ(Cell(9).Curve().GetText(), "3");
  EXPECT_EQ(fader_owner.buffer.UndoCount(), 1u);
}

TEST_F(FaderList, AClickInTheSliderBandStartsADragOfTheGains) {
  auto& slider = Cell(0).Slider();
  const CLPoint origin = faders->GlobalToLocal({0, 0});
  const int32_t y = (slider.Frame().top + slider.Frame().bottom) / 2;
  mouse.Update(nullptr, {300 - origin.x, y - origin.y}, 0);
  LMessage(LMouse_Click, &mouse, faders.get()).Send();
  ASSERT_TRUE(faders->Dragger());
  EXPECT_TRUE(Item(kAttGainType));
  // Below the sliders a click is the list's own.
  faders.reset();
  faders = std::make_unique<CAttFaderList>(fader_window.get(), fader_window.get(), set);
  faders->SetFrame({0, 0, 600, 260});
  mouse.Update(nullptr, {300 - origin.x, 255 - origin.y}, 0);
  LMessage(LMouse_Click, &mouse, faders.get()).Send();
  EXPECT_FALSE(faders->Dragger());
}

TEST_F(FaderList, TheDragPictureIsTheListWhereItStandsOnTheScreen) {
  auto& slider = Cell(0).Slider();
  const CLPoint origin = faders->GlobalToLocal({0, 0});
  const int32_t y = (slider.Frame().top + slider.Frame().bottom) / 2;
  mouse.Update(nullptr, {300 - origin.x, y - origin.y}, 0);
  LMessage(LMouse_Click, &mouse, faders.get()).Send();
  ASSERT_TRUE(faders->Dragger());
  // The mouse, captured by the drag request, moves far enough for a drag.
  mouse.Update(nullptr, {310 - origin.x, y - origin.y}, 0);
  LMessage(LMouse_Move, &mouse, faders->Dragger()).Send();
  const auto& drags = platform::headless::SystemHeadlessDragDrop().Drags();
  ASSERT_EQ(drags.size(), 1u);
  // The window's content starts at (50, 500) on the screen.
  EXPECT_EQ(drags[0].image, (std::vector<platform::Rect>{{50, 500, 650, 760}}));
  platform::headless::SystemHeadlessDragDrop().Reset();
}

}  // namespace
}  // namespace att_fader_list_test
