// The program's Qt application object on a desktop scaled to 125 %: the
// offscreen platform is given one screen of 120 dpi (a base of 96), as a
// desktop set to 125 % reports it, and the application object is made the
// way the program makes it. Logical pixels stay whole device pixels, so a
// grid of one-pixel lines drawn through the drawing context comes out even:
// every line as thick as the others and every gap as wide.
// A program of its own: the screen is chosen before the application object
// is made, and the program makes that object itself.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/qt/app_bridge.h"
#include "platform/qt/qt_draw_context.h"

namespace app_bridge_scaled_desktop_offscreen_test {

namespace {

using platform::BlendMode;
using platform::Color;
using platform::Rect;

constexpr int kSpacing = 3;  // logical pixels from one line to the next; 3.75 device pixels at 125 %
constexpr int kLines = 12;
constexpr int kSide = kSpacing * kLines;

// A grid drawn as panes draw their frames and separators: vertical lines
// stroked one pixel wide, horizontal ones filled as one-pixel rectangles.
class GridWidget final : public QWidget {
 public:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    platform::qt::QtDrawContext context(painter, event->region());
    const Rect all[] = {{0, 0, width(), height()}};
    context.FillRects(all, Color::Rgb(255, 255, 255), BlendMode::kNormal);
    for (int line = 0; line < kLines; ++line) {
      const int at = line * kSpacing;
      context.StrokeLine({at, 0}, {at, kSide - 1}, 1, Color::Rgb(0, 0, 0), BlendMode::kNormal);
      const Rect row[] = {{0, at, kSide, at + 1}};
      context.FillRects(row, Color::Rgb(0, 0, 0), BlendMode::kNormal);
    }
  }
};

// The lengths of the alternating dark and light runs along a line of
// pixels, from the first dark one.
std::vector<int> Runs(const std::vector<bool>& dark) {
  std::vector<int> runs;
  size_t at = 0;
  while (at < dark.size() && !dark[at]) ++at;
  while (at < dark.size()) {
    const bool kind = dark[at];
    size_t end = at;
    while (end < dark.size() && dark[end] == kind) ++end;
    runs.push_back(static_cast<int>(end - at));
    at = end;
  }
  return runs;
}

TEST(ScaledDesktop, OnePixelGridLinesComeOutEven) {
  GridWidget grid;
  grid.resize(kSide, kSide);
  const QImage picture = grid.grab().toImage();
  ASSERT_FALSE(picture.isNull());
  // The lines are measured across the middle of a gap between two of the
  // others.
  const int across = static_cast<int>((kSpacing * 5 + 1.5) * picture.devicePixelRatio());
  struct Case {
    const char* lines;
    bool vertical;
  };
  for (const Case& c : {Case{"stroked vertical lines", true}, Case{"filled horizontal lines", false}}) {
    SCOPED_TRACE(c.lines);
    std::vector<bool> dark;
    const int length = c.vertical ? picture.width() : picture.height();
    for (int along = 0; along < length; ++along) {
      const QRgb pixel = c.vertical ? picture.pixel(along, across) : picture.pixel(across, along);
      dark.push_back(qGray(pixel) < 128);
    }
    const std::vector<int> runs = Runs(dark);
    ASSERT_GE(runs.size(), static_cast<size_t>(2 * kLines - 1));
    std::string text;
    for (int run : runs) text += std::to_string(run) + " ";
    // Dark runs (lines) at even indices, light runs (gaps) at odd ones; the
    // last gap runs to the edge.
    for (size_t i = 0; i + 1 < 2 * kLines - 1; ++i) {
      EXPECT_EQ(runs[i], runs[i % 2]) << "run " << i << " of " << text;
    }
  }
}

}  // namespace

}  // namespace app_bridge_scaled_desktop_offscreen_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The offscreen platform takes its screens from a file in the test's own
  // folder.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != "offscreen") {
    std::fprintf(stderr, "runs on the offscreen platform only\n");
    return 1;
  }
  const char* folder = std::getenv("TEST_TMPDIR");
  const std::string config = std::string(folder && *folder ? folder : "/tmp") + "/scaled-desktop-" +
                             std::to_string(getpid()) + ".json";
  {
    std::ofstream out(config);
    out << R"({"screens": [{"name": "Scaled", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
        << R"( "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1}]})" << '\n';
    if (!out) return 1;
  }
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
  int status = 1;
  {
    platform::qt::QtApplication application(argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::remove(config.c_str());
  return status;
}
