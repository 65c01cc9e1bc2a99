// Texts between the program (UTF-8) and Qt (QString, UTF-16).
// Malformed UTF-8 becomes U+FFFD; a QString's unpaired surrogates become
// U+FFFD too. A null QString reads as the empty text.
// Any thread.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform::qt {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

}  // namespace platform::qt
