// The Qt beep and locales. Qt names locales with "-" (BCP 47); the program
// uses "_".
#include <QApplication>
#include <QLocale>
#include <QString>

#include "platform/system/beep.h"
#include "platform/text/locales.h"

namespace platform {

void Beep() { QApplication::beep(); }

std::vector<std::string> PreferredLanguages() {
  std::vector<std::string> languages;
  for (QString language : QLocale::system().uiLanguages()) {
    languages.push_back(language.replace(u'-', u'_').toStdString());
  }
  return languages;
}

std::vector<std::string> AvailableLocales() {
  std::vector<std::string> locales;
  for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                        QLocale::AnyTerritory)) {
    locales.push_back(locale.name().toStdString());
  }
  return locales;
}

}  // namespace platform
