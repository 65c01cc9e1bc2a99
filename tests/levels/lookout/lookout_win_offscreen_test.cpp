// The Lookout's field-view background on the Qt backend, which decodes the
// image files.
#include <gtest/gtest.h>

// Before Qt, whose "slots" keyword the engine test support uses as a name.
#include "tests/support/layout_support.h"
#include "tests/support/manual_host.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/containers/grow_buffer.h"
#include "foundation/files/location.h"
#include "foundation/files/stream.h"
#include "foundation/records/chunk_format.h"
#include "levels/lookout/field_view.h"
#include "levels/lookout/lookout_win.h"
#include "ui/draw/bitmap.h"
#include "foundation/graphics/color_cache.h"
#include "tests/support/file_support.h"
#include "ui/panes/ui_root_handler.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace lookout_win_offscreen_test {

namespace {

TEST(LookoutBackground, PictureLoadsOnlyFromAnImageAndComesBackWithTheState) {
  layout_support::UseAppResources();
  CUIRootHandler root;
  engine_test::ManualHost host;
  CMonDriver driver(nullptr, &host);
  CLookoutWin window(&root, nullptr, &host, &driver);
  file_test::TempTree tree;
  tree.WriteFile("notes.png", "not a picture");
  // The name ends in .png but the content is no image, so the content decides. The refused load
  // leaves neither a picture nor a path behind, which keeps the two in step.
  EXPECT_FALSE(window.LoadBackground(tree.Location("notes.png")));
  EXPECT_FALSE(window.FieldView().HasPicture());
  EXPECT_TRUE(window.BackgroundPath().IsEmpty());

  const LStr picture = LocationFromPath(file_test::SourcePath("resources/TPNG/DTLMTRON.png"));
  ASSERT_TRUE(window.LoadBackground(picture));
  EXPECT_TRUE(window.FieldView().HasPicture());
  EXPECT_EQ(window.BackgroundPath(), picture);

  // The state names the picture, and a window reading it shows it.
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  {
    // The inner block ends the writer's life before the stream is read, so the parent chunk is
    // finished when its bytes are handed to the reader.
    LChunkWriter parent(stream, FourCC("MODL"));
    window.WriteChunk(parent);
  }
  CLookoutWin copy(&root, nullptr, &host, nullptr);
  LMemStrm back(std::span<const uint8_t>(stream.Data(), stream.Length()));
  LChunkReader parent(back);
  copy.ReadChunk(parent);
  EXPECT_EQ(copy.BackgroundPath(), picture);
  EXPECT_TRUE(copy.FieldView().HasPicture());
}

TEST(LookoutBackground, StateNamesThePictureFromTheBaseSoItMovesWithTheShow) {
  layout_support::UseAppResources();
  CUIRootHandler root;
  engine_test::ManualHost host;
  CMonDriver driver(nullptr, &host);
  file_test::TempTree tree;
  const std::string png = file_test::ReadFile(file_test::SourcePath("resources/TPNG/DTLMTRON.png"));
  tree.WriteFile("here/plans/stage.png", png);
  // The same picture lies in both folders, so a state read under the second base can find it there
  // as well.
  tree.WriteFile("moved/plans/stage.png", png);
  // The base location is shared by the windows of the class, so its old value is kept and put back
  // at the end for the tests that follow.
  const LStr saved_base = CLookoutWin::BaseLocation();
  CLookoutWin::BaseLocation() = tree.Location("here");

  CLookoutWin window(&root, nullptr, &host, &driver);
  ASSERT_TRUE(window.LoadBackground(tree.Location("here/plans/stage.png")));
  LGrowBuffer<uint8_t> buffer;
  LMemStrm stream(buffer);
  {
    LChunkWriter parent(stream, FourCC("MODL"));
    window.WriteChunk(parent);
  }
  const std::string written(reinterpret_cast<const char*>(stream.Data()), stream.Length());
  // With the base at "here" the state holds only the part below it, plans/stage.png, and that is
  // what lets the folder move.
  EXPECT_NE(written.find("plans/stage.png"), std::string::npos);
  EXPECT_EQ(written.find("file:"), std::string::npos) << "no whole location in the state";

  // The base is set before ReadChunk because the stored name is completed from it while reading.
  // The bytes written once serve both calls, each with its own stream over them.
  const auto read_back = [&](const LStr& base) {
    CLookoutWin::BaseLocation() = base;
    auto copy = std::make_unique<CLookoutWin>(&root, nullptr, &host, nullptr);
    LMemStrm back(std::span<const uint8_t>(stream.Data(), stream.Length()));
    LChunkReader parent(back);
    copy->ReadChunk(parent);
    return copy;
  };
  EXPECT_EQ(read_back(tree.Location("here"))->BackgroundPath(), tree.Location("here/plans/stage.png"));
  const auto moved = read_back(tree.Location("moved"));
  EXPECT_EQ(moved->BackgroundPath(), tree.Location("moved/plans/stage.png"));
  EXPECT_TRUE(moved->FieldView().HasPicture());
  CLookoutWin::BaseLocation() = saved_base;
}

TEST(LookoutFieldViewDrawing, ABlockInEditModeShowsItsWholeExtent) {
  layout_support::UseAppResources();
  CUIRootHandler root;
  engine_test::ManualHost host;
  CMonDriver driver(nullptr, &host);
  CLookoutWin window(&root, nullptr, &host, &driver);
  LRec* record = FvAppendBlock(nullptr, window.Set());
  CFvBlock* block = window.FieldView().BlockOf(record);
  ASSERT_NE(block, nullptr);
  const CLRect frame = block->Frame();
  const int32_t width = static_cast<int32_t>(frame.Width());
  const int32_t height = static_cast<int32_t>(frame.Height());
  // The size and place checks keep the sampled points apart: (2, 2) has to lie inside the outline
  // and differ from the right edge at width - 1.
  ASSERT_GT(width, 4);
  ASSERT_GT(frame.left, 4) << "the block sits inside the view, away from its corner";
  const int32_t view_w = static_cast<int32_t>(window.FieldView().Frame().Width());
  const int32_t view_h = static_cast<int32_t>(window.FieldView().Frame().Height());
  // The grey (B, G, R) of a pixel of the block (block coordinates), the
  // block drawn over white as the view draws it, in the view's coordinates.
  const auto pixel = [&](int32_t x, int32_t y) {
    // A new bitmap for each call keeps one sample from showing through in the next, so the same
    // point can be compared before and after the mode changes.
    LHandle<LBitmap> bitmap;
    LBitmap::CreateOpaque(bitmap, view_w, view_h);
    {
      LBitmapContext context(bitmap);
      context.FillRect({0, 0, view_w, view_h}, LColor::FromGrey(4).Get(), 0);
      block->Draw(context);
    }
    // The block draws at its place in the view, so block coordinates are moved by the frame's
    // corner: (2, 2) is read at row top + 2, column left + 2, with 4 bytes to a pixel.
    const uint8_t* at = bitmap->Pixels() +
                        static_cast<size_t>(frame.top + y) * static_cast<size_t>(bitmap->BytesPerRow()) +
                        static_cast<size_t>(frame.left + x) * 4;
    return std::vector<int>{at[0], at[1], at[2]};
  };
  EXPECT_EQ(pixel(2, 2), (std::vector<int>{255, 255, 255})) << "outside edit mode the view shows through";
  window.FieldView().SetEditMode(true);
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{128, 128, 128})) << "the outline";
  EXPECT_EQ(pixel(2, 2), (std::vector<int>{192, 192, 192})) << "the fill";
  // The right edge is the last column inside the frame, so the outline's grey there shows that the
  // drawn extent reaches the full width.
  EXPECT_EQ(pixel(width - 1, height / 2), (std::vector<int>{128, 128, 128}));
}

}  // namespace

}  // namespace lookout_win_offscreen_test
