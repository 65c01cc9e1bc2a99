// The Qt file panel: a non-native QFileDialog without a parent, made for one
// run and deleted after it; it runs as a nested loop (platform/system/
// nested_loop.h), and so do the questions it asks. The filter the user
// picks is reported as it is picked (filterSelected); the answer's path is
// the first selected file.
// A save panel adds the picked type's extension to a name typed without
// one, as the desktop's own save panels do ("take1" is written as
// "take1.dmx" under "DMX Recording (*.dmx)").
// A request's check box goes in a row of its own under the dialog's
// controls, and its state goes back to the caller's bool when the dialog
// closes.
// File names are bytes, and Qt lists no entry whose name is not UTF-8 (a
// Latin-1 "caf\xe9.dmc" from an older system). The panel lists those of the
// folder it shows, read with readdir, in a list of their own under its
// controls, each shown as the program's messages show file names (UTF-8
// sequences as they are, any other byte as its Latin-1 character). Picking
// one puts that text in the name field; a name in the field that no file
// bears as UTF-8 but one such entry shows as stands for that entry, and the
// answer carries the entry's bytes (a save over it asks before replacing
// it, as Qt asks for any other file). When several entries show alike the
// panel cannot tell which one the user meant: it says so and stays open.
#include <dirent.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/panels/file_panel.h"
#include "platform/qt/qt_strings.h"
#include "platform/system/nested_loop.h"

namespace platform {
namespace {

using qt::ToQString;

// The extension of a filter "Text (*.ext)"; empty for "(*)" or a pattern
// that is no single extension.
QString ExtensionOf(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QStringLiteral("(*."));
  if (open < 0 || !filter.endsWith(QChar(')'))) return {};
  const QString extension = filter.mid(open + 3, filter.size() - open - 4);
  for (const QChar c : extension) {
    if (c == QChar('*') || c == QChar('?') || c == QChar('[') || c.isSpace()) return {};
  }
  return extension;
}

// The length of the strict UTF-8 sequence at `at` of `bytes`; 0 when none
// starts there.
size_t Utf8SequenceAt(std::string_view bytes, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;   // overlong
    if (lead == 0xed) high = 0x9f;  // surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;   // overlong
    if (lead == 0xf4) high = 0x8f;  // past U+10FFFF
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8SequenceAt(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// A file name as the panel shows it.
QString ShownName(std::string_view bytes) {
  QString shown;
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = Utf8SequenceAt(bytes, at);
    if (length > 0) {
      shown += QString::fromUtf8(bytes.data() + at, static_cast<qsizetype>(length));
      at += length;
    } else {
      shown += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[at])));
      ++at;
    }
  }
  return shown;
}

std::string ToBytes(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The names of `folder`'s entries that Qt does not list, in name order.
std::vector<std::string> UnlistedEntries(const QByteArray& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.constData()), closedir);
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name(entry->d_name);
    if (!IsUtf8(name)) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The patterns of a name filter "Scene (*.dms *.dmt)"; none for a filter
// without them.
QStringList FilterPatterns(const QString& filter) {
  const qsizetype open = filter.lastIndexOf(QChar('('));
  const qsizetype close = filter.lastIndexOf(QChar(')'));
  if (open < 0 || close < open) return {};
  return filter.mid(open + 1, close - open - 1).split(QChar(' '), Qt::SkipEmptyParts);
}

enum class ChosenName {
  kAsTyped,    // the path's UTF-8 form is the file (or a new name)
  kUnlisted,   // one unlisted entry of the folder shows as the path's name
  kAmbiguous,  // several do
};

// Which file the panel's `path` stands for, and its path as bytes.
ChosenName ResolveChosenPath(const QString& path, std::string& bytes) {
  const QByteArray encoded = QFile::encodeName(path);
  bytes = ToBytes(encoded);
  struct stat status {};
  if (lstat(encoded.constData(), &status) == 0) return ChosenName::kAsTyped;
  const qsizetype slash = path.lastIndexOf(QChar('/'));
  if (slash < 0) return ChosenName::kAsTyped;
  const QByteArray folder = QFile::encodeName(slash == 0 ? QStringLiteral("/") : path.left(slash));
  const QString name = path.mid(slash + 1);
  std::string found;
  int matches = 0;
  for (const std::string& entry : UnlistedEntries(folder)) {
    if (ShownName(entry) != name) continue;
    if (matches++ == 0) found = entry;
  }
  if (matches == 0) return ChosenName::kAsTyped;
  if (matches > 1) return ChosenName::kAmbiguous;
  bytes = ToBytes(folder);
  if (bytes.back() != '/') bytes += '/';
  bytes += found;
  return ChosenName::kUnlisted;
}

// The dialog with the list of the entries Qt does not list, answering such
// an entry by its bytes.
class BytePathDialog final : public QFileDialog {
 public:
  BytePathDialog() {
    setOption(QFileDialog::DontUseNativeDialog, true);
    m_name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    m_unlisted = new QListWidget(this);
    m_unlisted->setObjectName(QStringLiteral("filePanelUnlisted"));
    m_unlisted->setMaximumHeight(m_unlisted->fontMetrics().height() * 5);
    m_unlisted->hide();
    if (auto* const grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addWidget(m_unlisted, grid->rowCount(), 0, 1, grid->columnCount());
    } else if (layout()) {
      layout()->addWidget(m_unlisted);
    }
    // Every folder the panel comes to, however it came there.
    if (auto* const model = findChild<QFileSystemModel*>()) {
      QObject::connect(model, &QFileSystemModel::rootPathChanged,
                       [this](const QString& folder) { ListUnlisted(folder); });
    } else {
      QObject::connect(this, &QFileDialog::directoryEntered,
                       [this](const QString& folder) { ListUnlisted(folder); });
    }
    QObject::connect(m_unlisted, &QListWidget::itemClicked, [this](QListWidgetItem* item) { Pick(*item); });
    QObject::connect(m_unlisted, &QListWidget::itemActivated, [this](QListWidgetItem* item) {
      Pick(*item);
      accept();
    });
    // After Qt's own check, which finds no listed file of the name.
    if (m_name) {
      QObject::connect(m_name, &QLineEdit::textChanged, [this] { EnableAcceptForUnlisted(); });
    }
  }

  // Lists the unlisted entries of `folder`.
  void ListUnlisted(const QString& folder) {
    m_folder = folder;
    m_unlisted->clear();
    if (fileMode() != QFileDialog::Directory) {
      const QByteArray bytes = QFile::encodeName(folder);
      const QStringList patterns = FilterPatterns(selectedNameFilter());
      for (const std::string& entry : UnlistedEntries(bytes)) {
        const QString shown = ShownName(entry);
        struct stat status {};
        const std::string path = ToBytes(bytes) + "/" + entry;
        // A folder: Qt cannot enter it.
        if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        if (!patterns.isEmpty() && !QDir::match(patterns, shown)) continue;
        m_unlisted->addItem(shown);
      }
    }
    m_unlisted->setVisible(m_unlisted->count() > 0);
    EnableAcceptForUnlisted();
  }

  // The chosen file's bytes when it is an unlisted entry; empty otherwise.
  const std::string& UnlistedPath() const noexcept { return m_chosen; }

  void accept() override {
    m_chosen.clear();
    const QStringList files = selectedFiles();
    if (fileMode() == QFileDialog::Directory || files.isEmpty()) {
      QFileDialog::accept();
      return;
    }
    std::string bytes;
    switch (ResolveChosenPath(files.first(), bytes)) {
      case ChosenName::kAsTyped:
        QFileDialog::accept();
        return;
      case ChosenName::kAmbiguous:
        QMessageBox::warning(
            this, windowTitle(),
            QCoreApplication::translate("QtFilePanel",
                                        "Several files in this folder show as \u201c%1\u201d.\n"
                                        "Give the one you want another name to choose it.")
                .arg(QFileInfo(files.first()).fileName()));
        return;
      case ChosenName::kUnlisted:
        break;
    }
    struct stat status {};
    if (stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      // A folder Qt cannot enter: nothing to choose.
      QApplication::beep();
      return;
    }
    if (acceptMode() == QFileDialog::AcceptSave && !testOption(QFileDialog::DontConfirmOverwrite) &&
        QMessageBox::warning(this, windowTitle(),
                             QCoreApplication::translate(
                                 "QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                 .arg(QFileInfo(files.first()).fileName()),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes) {
      return;
    }
    m_chosen = std::move(bytes);
    QDialog::accept();
  }

 private:
  // Qt leaves Open disabled for a name it does not list (one that shows alike
  // with another too: accepting it then says why it cannot be chosen).
  void EnableAcceptForUnlisted() {
    if (m_unlisted->count() == 0 || fileMode() == QFileDialog::Directory) return;
    auto* const buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    const QStringList files = selectedFiles();
    if (!buttons || files.isEmpty()) return;
    std::string bytes;
    if (ResolveChosenPath(files.first(), bytes) == ChosenName::kAsTyped) return;
    for (QAbstractButton* button : buttons->buttons()) {
      if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setEnabled(true);
    }
  }

  // The entry's text goes to the name field, which names the file only
  // while nothing in Qt's list is selected (a folder entered by typing its
  // path stays selected there).
  void Pick(const QListWidgetItem& item) {
    if (auto* const view = findChild<QAbstractItemView*>(QStringLiteral("listView")); view && view->selectionModel()) {
      view->selectionModel()->clearSelection();
    }
    if (m_name) m_name->setText(item.text());
  }

  QLineEdit* m_name = nullptr;
  QListWidget* m_unlisted = nullptr;
  QString m_folder;  // the folder listed
  std::string m_chosen;
};

QString FromPathBytes(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

class QtFilePanel final : public FilePanel {
 public:
  FilePanelAnswer Run(const FilePanelRequest& request) override {
    BytePathDialog dialog;
    switch (request.kind) {
      case FilePanelKind::kOpen:
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
      case FilePanelKind::kSave:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
      case FilePanelKind::kFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        break;
    }
    if (!request.message.empty()) dialog.setWindowTitle(ToQString(request.message));
    QStringList filters;
    for (const std::string& filter : request.name_filters) filters.append(ToQString(filter));
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      if (request.selected_filter >= 0 && request.selected_filter < filters.size()) {
        dialog.selectNameFilter(filters.at(request.selected_filter));
      }
    }
    if (!request.directory.empty()) dialog.setDirectory(FromPathBytes(request.directory));
    dialog.ListUnlisted(dialog.directory().absolutePath());
    if (!request.file_name.empty()) dialog.selectFile(ShownName(request.file_name));
    const bool save = request.kind == FilePanelKind::kSave;
    if (save && !filters.isEmpty()) dialog.setDefaultSuffix(ExtensionOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, [&](const QString& filter) {
      if (save) dialog.setDefaultSuffix(ExtensionOf(filter));
      const qsizetype index = filters.indexOf(filter);
      if (request.filter_changed && index >= 0) request.filter_changed(static_cast<int>(index));
    });

    QCheckBox* box = nullptr;
    if (request.check_box) {
      box = new QCheckBox(ToQString(request.check_box_text), &dialog);
      box->setObjectName(QStringLiteral("filePanelCheckBox"));
      box->setChecked(*request.check_box);
      if (auto* const grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(box, grid->rowCount(), 0, 1, grid->columnCount());
      } else if (dialog.layout()) {
        dialog.layout()->addWidget(box);
      }
    }

    FilePanelAnswer answer;
    bool ok = false;
    {
      const NestedLoop nested;
      ok = dialog.exec() == QDialog::Accepted;
    }
    if (box) *request.check_box = box->isChecked();
    answer.selected_filter = filters.isEmpty() ? -1 : static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    const QStringList chosen = dialog.selectedFiles();
    if (ok && !chosen.isEmpty()) {
      answer.accepted = true;
      const QByteArray encoded = QFile::encodeName(chosen.first());
      answer.path = !dialog.UnlistedPath().empty() ? dialog.UnlistedPath() : ToBytes(encoded);
    }
    return answer;
  }
};

}  // namespace

FilePanel& SystemFilePanel() {
  static QtFilePanel panel;
  return panel;
}

}  // namespace platform
