// The Qt collation: QCollator in the user's locale on texts brought to their
// composed form (NFC) first, so that canonically equivalent texts compare
// equal; case-blind equality through Qt's case folding on the same form.
// QCollator sets itself up lazily on first use, so the one shared instance is
// guarded by a mutex. Under the C locale QCollator compares code points
// ("Banana" before "apple"), so that locale sorts as English does.
#include <QCollator>
#include <QLocale>
#include <QString>
#include <mutex>

#include "platform/text/collation.h"

namespace platform {
namespace {

QString Composed(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .normalized(QString::NormalizationForm_C);
}

QLocale SortingLocale() {
  const QLocale user;
  return user.language() == QLocale::C ? QLocale(QLocale::English) : user;
}

class QtCollation final : public Collation {
 public:
  QtCollation() : m_collator(SortingLocale()) { m_collator.setCaseSensitivity(Qt::CaseSensitive); }

  int Compare(std::string_view a, std::string_view b) const override {
    const QString composed_a = Composed(a);
    const QString composed_b = Composed(b);
    int order;
    {
      std::lock_guard lock(m_mutex);
      order = m_collator.compare(composed_a, composed_b);
    }
    if (order == 0 && composed_a != composed_b) {
      // The collator calls some different texts equal (ignorable characters):
      // keep the order total and stable.
      order = composed_a.compare(composed_b);
    }
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }

  bool EqualNoCase(std::string_view a, std::string_view b) const override {
    return Composed(a).compare(Composed(b), Qt::CaseInsensitive) == 0;
  }

 private:
  mutable std::mutex m_mutex;
  QCollator m_collator;
};

}  // namespace

const Collation& SystemCollation() {
  static const QtCollation collation;
  return collation;
}

}  // namespace platform
