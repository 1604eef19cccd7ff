#pragma once
#include <QFileDialog>
#include <QStringList>

namespace tarvel {

// Page 1's file-open chooser: an existing image file, offered as HEX files, DDC files or
// every file. A name typed without an extension that does not exist as typed is looked for
// with ".hex" added (main_a finds main_a.hex); a file without an extension that does exist
// is taken as it is. "All Files (*.*)" lists every file, also names without a dot.
class ImageFileChooser : public QFileDialog {
    Q_OBJECT
  public:
    explicit ImageFileChooser(QWidget* parent);

    // The filters, in the order the chooser lists them.
    static QStringList filters();

    void accept() override;

  private:
    void listEveryFileUnderAllFiles();
};

}  // namespace tarvel
