#pragma once
#include <QString>
#include <array>

#include "wizard/wizard_frame.h"

class QComboBox;
class QLabel;

namespace tarvel {

// Page 1, the configuration page: image file, port and EDID data. It is also the wizard
// frame, run modally for the whole wizard.
class CPAGE1 : public WizardFramePage {
    Q_OBJECT
  public:
    // The controls of dialog 138 that the page gives behaviour to.
    static constexpr int kBrowseButton = 4;
    static constexpr int kFilePath = 1002;
    static constexpr int kVcomBox = 1011;
    static constexpr int kSerialText = 1013;
    static constexpr int kPortLabel = 1032;
    static constexpr int kWillUpdateLine = 1033;
    static constexpr int kHint = 1035;
    static constexpr int kYearLabel = 1036;
    static constexpr int kWeekLabel = 1038;
    static constexpr int kSerialLabel = 1039;
    static constexpr int kEdidDataLabel = 1040;
    static constexpr int kPortList = 1048;
    static constexpr int kYearList = 1049;
    static constexpr int kWeekList = 1050;
    static constexpr int kDescription = 1063;
    // The seven controls of the EDID data, shown only while an EDID dump is loaded.
    static constexpr std::array<int, 7> kEdidFields = {
        kEdidDataLabel, kYearLabel, kYearList, kWeekLabel, kWeekList, kSerialLabel, kSerialText};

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
