// The Qt clipboard: the general QClipboard, each entry one format of a
// QMimeData, plain text through QMimeData::setText.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include "platform/system/clipboard.h"

namespace platform {
namespace {

class QtClipboard final : public Clipboard {
 public:
  void SetContent(const ClipboardContent& content) override {
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : content.entries) {
      mime->setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    if (content.text) {
      mime->setText(QString::fromUtf8(content.text->data(), static_cast<qsizetype>(content.text->size())));
    }
    QGuiApplication::clipboard()->setMimeData(mime);  // takes ownership
  }

  std::vector<std::string> Formats() const override {
    std::vector<std::string> formats;
    if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
      for (const QString& format : mime->formats()) formats.push_back(format.toStdString());
    }
    return formats;
  }

  std::optional<std::vector<uint8_t>> Data(std::string_view mime_type) const override {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString format = QString::fromUtf8(mime_type.data(), static_cast<qsizetype>(mime_type.size()));
    if (mime == nullptr || !mime->hasFormat(format)) return std::nullopt;
    const QByteArray bytes = mime->data(format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  std::optional<std::string> Text() const override {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (mime == nullptr || !mime->hasText()) return std::nullopt;
    return mime->text().toStdString();
  }

  bool HasText() const override {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime != nullptr && mime->hasText();
  }
};

}  // namespace

Clipboard& SystemClipboard() {
  static QtClipboard clipboard;
  return clipboard;
}

}  // namespace platform
