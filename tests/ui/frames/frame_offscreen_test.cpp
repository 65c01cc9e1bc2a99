// Frames on the Qt backend: a window laid out from a layout resource paints
// its background and its panes at the layout's rectangles, read back from
// the window's pixels.
#include "ui/frames/frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/files/location.h"
#include "foundation/res/res_chain.h"
#include "foundation/res/res_file.h"
#include "foundation/res/res_folder.h"
#include "foundation/res/str_list_res.h"
#include "platform/qt/desktop_qt.h"
#include "ui/draw/fill_rect.h"

// Compiled with the other tests of its folder: its helpers keep to themselves.
namespace frame_offscreen_test {

namespace {

// Takes every message the frame sends to its owner.
class Owner final : public LHandler {
 public:
  Owner() : LHandler(nullptr) {}
  LMessage Handle(const LMessage&) override { return LMessage::Empty(); }
};

// Fills its frame with its colour.
class ColorPane final : public LPane {
 public:
  ColorPane(LPane& parent, LHandle<LColorSpec> color) : LPane(&parent, &parent), m_color(std::move(color)) {}
  void Draw(LDrawContext& context) override { LFillRect(Frame(), m_color).Draw(context); }

 private:
  LHandle<LColorSpec> m_color;
};

TEST(FrameOffscreen, WindowFromALayoutResourceShowsItsPanesAtTheLayoutRectangles) {
  // The layouts' STDLAYOUT comes from the application's packed resources.
  const LStr container = AppResourceFileLocation();
  ASSERT_FALSE(container.IsEmpty()) << "the build packs resources/ into " << kAppResourceFileName;
  auto file = std::make_unique<LResFile>(container);
  ASSERT_TRUE(file->IsOpen());
  DefaultResChain().Add(std::move(file));
  const char* source_dir = std::getenv("QUORVANE_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr);
  LResFolderSource fixtures(LocationFromPath(std::string(source_dir) + "/tests/ui/res_tree"));
  LStrListResRef layout;
  layout.Open("THREEPANES", &fixtures, kResTypeLayout);
  ASSERT_EQ(layout.Count(), 3u);

  Owner owner;
  LFrame window(&owner, nullptr, LWindowSpec(LWindowSpec::kModule, LWindowStyle(6)));
  window.SetBackground(LColorSpec::FromRGB(200, 200, 200));
  window.SetLayout(layout, LLayoutMode::kPasses);
  ColorPane red(window, LColorSpec::FromRGB(255, 0, 0));
  ColorPane green(window, LColorSpec::FromRGB(0, 255, 0));
  ColorPane blue(window, LColorSpec::FromRGB(0, 0, 255));
  window.Relayout();
  window.ShowWindow();
  QApplication::processEvents();

  auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
  const QImage picture = native->Widget()->grab().toImage();
  ASSERT_EQ(picture.size(), QSize(212, 56));  // STDLAYOUT's spc is 8
  struct Fill {
    QRect rect;
    QColor color;
  };
  const Fill kPanes[] = {
      {QRect(QPoint(8, 8), QPoint(67, 47)), QColor(255, 0, 0)},
      {QRect(QPoint(76, 8), QPoint(135, 47)), QColor(0, 255, 0)},
      {QRect(QPoint(144, 8), QPoint(203, 47)), QColor(0, 0, 255)},
  };
  const QColor background(200, 200, 200);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      QColor expected = background;
      for (const Fill& pane : kPanes) {
        if (pane.rect.contains(x, y)) expected = pane.color;
      }
      ASSERT_EQ(picture.pixelColor(x, y), expected) << "at " << x << ", " << y;
    }
  }
}

}  // namespace

}  // namespace frame_offscreen_test
