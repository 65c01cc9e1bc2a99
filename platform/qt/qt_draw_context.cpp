#include "platform/qt/qt_draw_context.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/qt_text_metrics.h"

namespace platform::qt {

namespace {

int ClampInt(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

QRect ToQRect(const Rect& rect) {
  return QRect(rect.left, rect.top, ClampInt(rect.Width()), ClampInt(rect.Height()));
}

QPainter::CompositionMode Composition(BlendMode mode) {
  switch (mode) {
    case BlendMode::kDifference: return QPainter::CompositionMode_Difference;
    case BlendMode::kMultiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::kScreen: return QPainter::CompositionMode_Screen;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

QColor ResolveColor(const Color& color) {
  const QPalette palette = QGuiApplication::palette();
  switch (color.system) {
    case SystemColor::kWindowBackground: return palette.color(QPalette::Window);
    case SystemColor::kSelectedTextBackground: return palette.color(QPalette::Highlight);
    case SystemColor::kFocusIndicator: return palette.color(QPalette::Highlight);
    case SystemColor::kTextBackground: return palette.color(QPalette::Base);
    case SystemColor::kText: return palette.color(QPalette::Text);
    case SystemColor::kSelectedText: return palette.color(QPalette::HighlightedText);
    case SystemColor::kDisabledControlText:
      return palette.color(QPalette::Disabled, QPalette::ButtonText);
    case SystemColor::kControlText: return palette.color(QPalette::ButtonText);
    case SystemColor::kSelectedControlText: return palette.color(QPalette::HighlightedText);
    case SystemColor::kNone: break;
  }
  QColor explicit_color(color.red, color.green, color.blue);
  explicit_color.setAlphaF(std::clamp(color.alpha, 0.0f, 1.0f));
  return explicit_color;
}

QImage::Format ImageFormat(PixelFormat format) noexcept {
  switch (format) {
    case PixelFormat::kRgb32: return QImage::Format_RGB32;
    case PixelFormat::kRgb555: return QImage::Format_RGB555;
    case PixelFormat::kGrey8: return QImage::Format_Grayscale8;
    case PixelFormat::kArgb32Premultiplied: break;
  }
  return QImage::Format_ARGB32_Premultiplied;
}

QtDrawContext::QtDrawContext(QPainter& painter, const QRegion& limit)
    : m_painter(&painter), m_limited(true), m_limit(limit) {
  m_painter->save();
  m_painter->setClipRegion(m_limit);
}

QtDrawContext::QtDrawContext(QImage& image) : m_own_painter(std::make_unique<QPainter>()) {
  m_painter = m_own_painter.get();
  if (!image.isNull()) m_painter->begin(&image);
}

QtDrawContext::~QtDrawContext() {
  if (!IsActive()) return;
  while (!m_saved.empty()) Restore();
  if (m_own_painter) {
    m_own_painter->end();
  } else {
    m_painter->restore();
  }
}

QtDrawContext& QtDrawContext::Measuring() {
  static QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  static QtDrawContext context(image);
  return context;
}

void QtDrawContext::Save() {
  if (!IsActive()) return;
  m_painter->save();
  m_saved.push_back(m_translation);
}

void QtDrawContext::Restore() {
  if (!IsActive() || m_saved.empty()) return;
  m_painter->restore();
  m_translation = m_saved.back();
  m_saved.pop_back();
}

void QtDrawContext::Translate(int32_t h, int32_t v) {
  if (!IsActive()) return;
  m_painter->translate(h, v);
  m_translation += QPoint(h, v);
}

void QtDrawContext::SetClip(std::span<const Rect> rects) {
  if (!IsActive()) return;
  QRegion clip;
  for (const Rect& rect : rects) {
    if (!rect.IsEmpty()) clip += ToQRect(rect);
  }
  if (m_limited) clip &= m_limit.translated(-m_translation);
  // An empty region clips everything away.
  m_painter->setClipRegion(clip);
}

void QtDrawContext::Blend(BlendMode mode) { m_painter->setCompositionMode(Composition(mode)); }

void QtDrawContext::FillRects(std::span<const Rect> rects, const Color& color, BlendMode mode) {
  if (!IsActive() || rects.empty()) return;
  const QColor paint = ResolveColor(color);
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  Blend(mode);
  for (const Rect& rect : rects) {
    if (!rect.IsEmpty()) m_painter->fillRect(ToQRect(rect), paint);
  }
  Blend(BlendMode::kNormal);
}

void QtDrawContext::StrokeLine(Point from, Point to, int32_t width, const Color& color,
                               BlendMode mode) {
  if (!IsActive() || width <= 0) return;
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  m_painter->setPen(QPen(ResolveColor(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  Blend(mode);
  m_painter->drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(to.x + 0.5, to.y + 0.5));
  Blend(BlendMode::kNormal);
  m_painter->setPen(Qt::NoPen);
}

void QtDrawContext::DrawText(const TextRun& run) {
  if (!IsActive()) return;
  QtSystemTextMetrics().Draw(*m_painter, run, ResolveColor(run.color));
}

void QtDrawContext::FillPath(std::span<const PathElement> path, const Color& color,
                             BlendMode mode) {
  if (!IsActive() || path.empty()) return;
  QPainterPath outline;
  outline.setFillRule(Qt::WindingFill);
  for (const PathElement& element : path) {
    switch (element.kind) {
      case PathElement::Kind::kMoveTo: outline.moveTo(element.point.x, element.point.y); break;
      case PathElement::Kind::kLineTo: outline.lineTo(element.point.x, element.point.y); break;
      case PathElement::Kind::kEllipse:
        if (!element.rect.IsEmpty()) outline.addEllipse(QRectF(ToQRect(element.rect)));
        break;
      case PathElement::Kind::kClose: outline.closeSubpath(); break;
    }
  }
  m_painter->setRenderHint(QPainter::Antialiasing, true);
  Blend(mode);
  m_painter->fillPath(outline, ResolveColor(color));
  Blend(BlendMode::kNormal);
}

void QtDrawContext::DrawImage(const PixelBuffer& image, const Rect& dest, BlendMode mode,
                              ImageQuality quality) {
  if (!IsActive() || image.IsEmpty() || dest.IsEmpty()) return;
  const QImage pixels(image.pixels, image.width, image.height, image.bytes_per_row,
                      ImageFormat(image.format));
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  Blend(mode);
  const QRect target = ToQRect(dest);
  if (quality == ImageQuality::kHigh && (target.width() < image.width || target.height() < image.height)) {
    m_painter->drawImage(target.topLeft(),
                         pixels.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  } else {
    m_painter->drawImage(QRectF(target), pixels);
  }
  Blend(BlendMode::kNormal);
}

void QtDrawContext::DrawListBoxFrame(const Rect& rect, bool active, bool focused) {
  if (!IsActive() || rect.IsEmpty()) return;
  QStyle* style = QApplication::style();
  if (style == nullptr) return;
  QStyleOptionFrame option;
  option.rect = ToQRect(rect).adjusted(-1, -1, 1, 1);
  option.palette = QGuiApplication::palette();
  option.palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.frameShape = QFrame::StyledPanel;
  option.state = QStyle::State_Sunken | QStyle::State_Enabled;
  if (active) option.state |= QStyle::State_Active;
  if (active && focused) option.state |= QStyle::State_HasFocus;
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  Blend(BlendMode::kNormal);
  style->drawPrimitive(QStyle::PE_Frame, &option, m_painter);
  if (active && focused) {
    QStyleOptionFocusRect focus;
    focus.rect = option.rect;
    focus.palette = option.palette;
    focus.state = option.state | QStyle::State_KeyboardFocusChange;
    focus.backgroundColor = option.palette.color(QPalette::Base);
    // Some styles tint the inside of a focus rectangle: the list's own
    // contents stay as they are.
    m_painter->save();
    m_painter->setClipRegion(QRegion(option.rect) - QRegion(ToQRect(rect)), Qt::IntersectClip);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, m_painter);
    m_painter->restore();
  }
  m_painter->setPen(Qt::NoPen);
  m_painter->setBrush(Qt::NoBrush);
}

void QtDrawContext::DrawSeparator(const Rect& rect) {
  if (!IsActive() || rect.IsEmpty()) return;
  QStyle* style = QApplication::style();
  if (style == nullptr) return;
  QStyleOptionFrame option;
  option.rect = ToQRect(rect);
  option.palette = QGuiApplication::palette();
  option.lineWidth = 1;
  option.midLineWidth = 0;
  option.frameShape = rect.Width() > rect.Height() ? QFrame::HLine : QFrame::VLine;
  option.state = QStyle::State_Sunken | QStyle::State_Enabled | QStyle::State_Active;
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  Blend(BlendMode::kNormal);
  style->drawControl(QStyle::CE_ShapedFrame, &option, m_painter);
  m_painter->setPen(Qt::NoPen);
  m_painter->setBrush(Qt::NoBrush);
}

void QtDrawContext::DrawPopupButton(const Rect& rect, uint32_t state) {
  if (!IsActive() || rect.IsEmpty()) return;
  QStyle* style = QApplication::style();
  if (style == nullptr) return;
  QStyleOptionComboBox option;
  option.rect = ToQRect(rect);
  option.palette = QGuiApplication::palette();
  option.editable = false;
  option.frame = true;
  option.subControls = QStyle::SC_ComboBoxFrame | QStyle::SC_ComboBoxArrow;
  option.state = QStyle::State_Enabled;
  if (state >= 1) option.state |= QStyle::State_Active;
  if (state == 2) {
    option.state |= QStyle::State_Sunken | QStyle::State_On;
    option.activeSubControls = QStyle::SC_ComboBoxArrow;
  }
  if (state == 0) option.palette.setCurrentColorGroup(QPalette::Inactive);
  m_painter->setRenderHint(QPainter::Antialiasing, false);
  Blend(BlendMode::kNormal);
  style->drawComplexControl(QStyle::CC_ComboBox, &option, m_painter);
  m_painter->setPen(Qt::NoPen);
  m_painter->setBrush(Qt::NoBrush);
}

}  // namespace platform::qt
