// The Qt URL opener: QDesktopServices::openUrl, which hands the URL to the
// desktop's handler for its scheme (xdg-open or the portal). Only absolute
// URLs that parse strictly are handed over.
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/system/url_opener.h"

namespace platform {
namespace {

class QtUrlOpener final : public UrlOpener {
 public:
  bool OpenUrl(std::string_view url) override {
    const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                      QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative()) return false;
    return QDesktopServices::openUrl(parsed);
  }
};

}  // namespace

UrlOpener& SystemUrlOpener() {
  static QtUrlOpener opener;
  return opener;
}

}  // namespace platform
