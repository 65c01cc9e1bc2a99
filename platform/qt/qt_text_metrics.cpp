#include "platform/qt/qt_text_metrics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/qt/qt_strings.h"

namespace platform {
namespace qt {

namespace {

constexpr double kSmallToRegular = 11.0 / 13.0;  // small system text to regular
constexpr double kUnboundedWidth = 1.0e7;         // a line that never wraps

int32_t CeilPixels(double value) {
  return static_cast<int32_t>(std::clamp(std::ceil(value), 0.0, double{std::numeric_limits<int32_t>::max()}));
}

QFont KindFont(FontKind kind) {
  const QFont application = QGuiApplication::font();
  switch (kind) {
    case FontKind::kSmallSystem: {
      QFont small = application;
      small.setPointSizeF(application.pointSizeF() * kSmallToRegular);
      return small;
    }
    case FontKind::kUserFixedPitch: {
      QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      fixed.setFixedPitch(true);
      return fixed;
    }
    default:
      return application;
  }
}

QFont MakeFont(const FontSpec& desc) {
  QFont font = KindFont(desc.kind);
  const QString family = ToQString(desc.family);
  if (!family.isEmpty()) {
    if (QFontDatabase::hasFamily(family)) {
      const double points = font.pointSizeF();
      font = QFont(family);
      font.setPointSizeF(points);
    } else if (desc.kind == FontKind::kNamed) {
      font = KindFont(FontKind::kUser);
    }
  }
  double points = desc.size != 0 ? double(desc.size)
                  : desc.preferred_size > 0 ? desc.preferred_size
                                            : font.pointSizeF();
  if (desc.relative_size >= 0) points = points * desc.relative_size / 100.0;
  if (points > 0) font.setPointSizeF(points);
  if (desc.bold) font.setBold(true);
  if (desc.italic) font.setItalic(true);
  return font;
}

// LF, CR and CR LF become Qt's forced line break.
QString LayoutText(std::string_view text) {
  QString laid = ToQString(text);
  laid.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  laid.replace(QChar('\r'), QChar::LineSeparator);
  laid.replace(QChar('\n'), QChar::LineSeparator);
  return laid;
}

// Lines laid out one under the other, `line_height` apart, each
// `width` wide at most when wrapping.
struct Laid {
  std::unique_ptr<QTextLayout> layout;
  int32_t lines = 0;
  double widest = 0;
};

Laid Layout(const QString& text, const QFont& font, bool wrap, double width) {
  Laid laid;
  laid.layout = std::make_unique<QTextLayout>(text, font);
  QTextOption option;
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  laid.layout->setTextOption(option);
  laid.layout->setCacheEnabled(true);
  laid.layout->beginLayout();
  for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
    line.setLineWidth(wrap ? std::max(width, 1.0) : kUnboundedWidth);
    laid.widest = std::max(laid.widest, line.naturalTextWidth());
    ++laid.lines;
  }
  laid.layout->endLayout();
  return laid;
}

}  // namespace

// Notices the application's font changing.
class QtTextMetrics::FontChangeFilter final : public QObject {
 public:
  explicit FontChangeFilter(QtTextMetrics& metrics) : m_metrics(metrics) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ApplicationFontChange && watched == QCoreApplication::instance()) {
      m_metrics.FontsChanged();
    }
    return false;
  }

 private:
  QtTextMetrics& m_metrics;
};

QtTextMetrics::QtTextMetrics() : m_filter(std::make_unique<FontChangeFilter>(*this)) {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installEventFilter(m_filter.get());
  }
}

QtTextMetrics::~QtTextMetrics() = default;

void QtTextMetrics::FontsChanged() {
  m_made.clear();
  ++m_generation;
}

const QtTextMetrics::Made& QtTextMetrics::Make(const FontSpec& desc) const {
  for (const Made& made : m_made) {
    if (made.desc == desc) return made;
  }
  Made made;
  made.desc = desc;
  made.font = MakeFont(desc);
  const QFontMetricsF measures(made.font);
  made.metrics.line_height = std::max(1, CeilPixels(measures.lineSpacing()));
  made.metrics.ascent = CeilPixels(measures.ascent());
  made.metrics.line_bottom = CeilPixels(measures.ascent() + measures.descent());
  made.metrics.point_size = made.font.pointSizeF();
  made.metrics.family = FromQString(QFontInfo(made.font).family());
  m_made.push_back(std::move(made));
  return m_made.back();
}

QFont QtTextMetrics::FontFor(const FontSpec& font) const { return Make(font).font; }

FontMetrics QtTextMetrics::Metrics(const FontSpec& font) const { return Make(font).metrics; }

TextSize QtTextMetrics::Measure(const FontSpec& font, std::string_view text) const {
  const Made& made = Make(font);
  const Laid laid = Layout(LayoutText(text), made.font, false, 0);
  const int64_t height = int64_t{std::max(laid.lines, 1)} * made.metrics.line_height;
  return {CeilPixels(laid.widest), static_cast<int32_t>(std::min<int64_t>(height, 0x7FFFFFFF))};
}

int32_t QtTextMetrics::HeightForWidth(const FontSpec& font, std::string_view text,
                                      int32_t width) const {
  if (text.empty()) return 0;
  const Made& made = Make(font);
  const Laid laid = Layout(LayoutText(text), made.font, true, width);
  const int64_t height = int64_t{laid.lines} * made.metrics.line_height;
  return static_cast<int32_t>(std::min<int64_t>(height, 0x7FFFFFFF));
}

void QtTextMetrics::Draw(QPainter& painter, const TextRun& run, const QColor& color) const {
  if (run.text.empty()) return;
  const Made& made = Make(run.font);
  const bool wrap = run.mode == TextLayoutMode::kWrapped;
  const double width = double(run.rect.Width());
  const Laid laid = Layout(LayoutText(run.text), made.font, wrap, width);

  painter.save();
  if (run.mode == TextLayoutMode::kClipped || run.mode == TextLayoutMode::kWrapped) {
    painter.setClipRect(QRectF(run.rect.left, run.rect.top, width, double(run.rect.Height())),
                        Qt::IntersectClip);
  }
  painter.setPen(color);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const double first_baseline =
      run.mode == TextLayoutMode::kBaseline ? run.rect.top : double(run.rect.top) + made.metrics.ascent;
  for (int index = 0; index < laid.layout->lineCount(); ++index) {
    const QTextLine line = laid.layout->lineAt(index);
    double x = run.rect.left;
    if (run.align == TextAlign::kCenter) {
      x += (width - line.naturalTextWidth()) / 2;
    } else if (run.align == TextAlign::kRight) {
      x = run.rect.right - line.naturalTextWidth();
    }
    const double baseline = first_baseline + double(index) * made.metrics.line_height;
    // QTextLine draws its left edge at x + line.x() and its baseline at
    // y + line.y() + line.ascent().
    line.draw(&painter, QPointF(x - line.x(), baseline - line.y() - line.ascent()));
  }
  painter.restore();
}

QtTextMetrics& QtSystemTextMetrics() {
  static QtTextMetrics metrics;
  return metrics;
}

}  // namespace qt

TextMetrics& SystemTextMetrics() { return qt::QtSystemTextMetrics(); }

}  // namespace platform
