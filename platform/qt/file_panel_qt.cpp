// The Qt file panel: a non-native QFileDialog without a parent, made for one
// run and deleted after it. The filter the user picks is reported as it is
// picked (filterSelected); the answer's path is the first selected file.
// A save panel adds the picked type's extension to a name typed without
// one, as the desktop's own save panels do ("take1" is written as
// "take1.dmx" under "DMX Recording (*.dmx)").
// A request's check box goes in a row of its own under the dialog's
// controls, and its state goes back to the caller's bool when the dialog
// closes.
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QStringList>

#include "platform/panels/file_panel.h"
#include "platform/qt/qt_strings.h"

namespace platform {
namespace {

using qt::FromQString;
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

class QtFilePanel final : public FilePanel {
 public:
  FilePanelAnswer Run(const FilePanelRequest& request) override {
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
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
    if (!request.directory.empty()) dialog.setDirectory(ToQString(request.directory));
    if (!request.file_name.empty()) dialog.selectFile(ToQString(request.file_name));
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
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (box) *request.check_box = box->isChecked();
    answer.selected_filter = filters.isEmpty() ? -1 : static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    const QStringList chosen = dialog.selectedFiles();
    if (ok && !chosen.isEmpty()) {
      answer.accepted = true;
      answer.path = FromQString(chosen.first());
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
