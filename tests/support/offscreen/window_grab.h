// quorvane-shot's window pictures: a window selected (so that its controls
// are active), drawn, grabbed, and written as a PNG. A window that its layout
// sizes can be written with the check that the picture has the size the
// layout gives it: the layout's measures come from the fonts the machine
// resolves (the fixed-width font of the numeric fields, for one), so a fixed
// number of pixels would hold on one machine only.
// Main thread, inside a QApplication.
#pragma once

#include <QApplication>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <cstdio>

#include "platform/qt/desktop_qt.h"
#include "ui/frames/frame.h"

namespace window_grab {

inline QImage Grab(LFrame& window) {
  window.SelectWindow();
  QApplication::processEvents();
  auto* native = static_cast<platform::qt::QtWindow*>(window.Window()->Native());
  return native->Widget()->grab().toImage();
}

// Answers the program's exit status: 0 written, 1 not.
inline int Save(const QImage& picture, const char* out) {
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
    return 1;
  }
  std::printf("%s %d x %d\n", out, picture.width(), picture.height());
  return 0;
}

// As Save, for a window sized by its layout: the line goes on with ", its
// content has the size its layout gives" when the picture less the menu bar
// above the content is as large as the layout's size line (line 1) makes
// the window; else with ", its content W x H is not the W x H its layout
// gives", and then the answer is 1. The layout is measured after the grab,
// so the picture is of the window as it was drawn.
inline int SaveLaidOut(const QImage& picture, LFrame& window, const char* out) {
  if (!picture.save(QString::fromLocal8Bit(out), "PNG")) {
    std::fprintf(stderr, "quorvane-shot: cannot write %s\n", out);
    return 1;
  }
  const QPoint offset = static_cast<platform::qt::QtWindow*>(window.Window()->Native())->ContentOffset();
  const int content_width = picture.width() - offset.x();
  const int content_height = picture.height() - offset.y();
  // A layout that cannot be measured answers the default 16 x 16 of a pane.
  const int32_t laid_width = window.PrefWidth(0);
  const int32_t laid_height = window.PrefHeight(0);
  std::printf("%s %d x %d", out, picture.width(), picture.height());
  if (content_width == laid_width && content_height == laid_height) {
    std::printf(", its content has the size its layout gives\n");
    return 0;
  }
  std::printf(", its content %d x %d is not the %d x %d its layout gives\n", content_width, content_height,
              int(laid_width), int(laid_height));
  return 1;
}

}  // namespace window_grab
