#pragma once
#include <QString>

#include "wizard/wizard_frame.h"

class QComboBox;
class QLabel;

namespace tarvel {

// Page 1, the configuration page: image file, port and EDID data. It is also the wizard
// frame, run modally for the whole wizard.
class CPAGE1 : public WizardFramePage {
    Q_OBJECT
  public:
    explicit CPAGE1(WizardContext& context);

    bool initialise() override;

    // Reads and identifies the chosen image and shows the outcome.
    void loadImage();
    // Follows the Ethernet VCOM choice: row 0's text, Next and the hint.
    void refreshPortState();
    // What a confirmed file choice does: the full path of the chosen file.
    void chooseImageFile(const QString& fullPath);

  protected:
    void onNext() override;
    // <Back stays disabled here; page 1 asks the frame for nothing but Next.
    void onBack() override {}
    // The wizard does not end under a running update: its page waits for the result.
    void onCloseRequested() override;

  private:
    void connectBodyControls();
    void nameFieldControls();
    void fillPortList();
    void placePortDevice(const QComboBox& ports);
    void showPortDevice(int row);
    void setEdidFieldsVisible(bool visible);
    void setShown(int controlId, bool shown);
    void fitDescriptionHeight();
    void browse();

    QComboBox* portList() const;
    QLabel* portDevice_ = nullptr;
    bool imageLoaded_ = false;  // the last load succeeded
    int descriptionTemplateHeight_ = 0;
};

}  // namespace tarvel
