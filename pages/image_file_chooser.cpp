#include "pages/image_file_chooser.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

namespace tarvel {

namespace {

const QString kAllFiles = "All Files (*.*)";
const QString kDefaultExtension = "hex";

}  // namespace

ImageFileChooser::ImageFileChooser(QWidget* parent) : QFileDialog(parent) {
#ifdef Q_OS_WIN
    // Windows' own chooser follows both rules itself.
    setDefaultSuffix(kDefaultExtension);
#else
    // Elsewhere Qt's chooser, made to follow them below, where a desktop's chooser would
    // match "*.*" literally.
    setOption(QFileDialog::DontUseNativeDialog);
#endif
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    setNameFilters(filters());
    listEveryFileUnderAllFiles();
}

QStringList ImageFileChooser::filters() {
    return {"Hex Files (*.hex)", "Ddc Files (*.ddc)", kAllFiles};
}

// Qt's own default suffix would be added to every name without a dot, even one that
// exists as typed, and would pick the file with the suffix while the name is typed.
// (The name field is set itself: selectFile() leaves a field that has the focus alone.)
void ImageFileChooser::accept() {
    const QStringList typed = selectedFiles();
    auto* nameField = findChild<QLineEdit*>("fileNameEdit");
    if (typed.size() == 1 && nameField && defaultSuffix().isEmpty()) {
        const QFileInfo file(typed.constFirst());
        if (!file.exists() && !file.fileName().contains('.'))
            nameField->setText(file.fileName() + '.' + kDefaultExtension);
    }
    QFileDialog::accept();
}

// Qt's chooser matches "*.*" literally, which leaves out names without a dot, where the
// Windows chooser lists every file. Once Qt has applied a filter (its filter list runs
// first, hence the queued call), the all-files one is widened to every name.
void ImageFileChooser::listEveryFileUnderAllFiles() {
    auto* model = findChild<QFileSystemModel*>();
    auto* filterList = findChild<QComboBox*>("fileTypeCombo");
    if (!model || !filterList) return;
    auto widen = [this, model] {
        if (selectedNameFilter() == kAllFiles) model->setNameFilters({});
    };
    connect(filterList, &QComboBox::currentIndexChanged, this, widen, Qt::QueuedConnection);
    connect(this, &QFileDialog::filterSelected, this, widen, Qt::QueuedConnection);
}

}  // namespace tarvel
