// quorvane-shot's window pictures: a window selected (so that its controls
// are active), drawn, grabbed, and written as a PNG.
// Main thread, inside a QApplication.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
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

}  // namespace window_grab
