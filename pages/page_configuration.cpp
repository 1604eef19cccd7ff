#include "pages/page_configuration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QValidator>
#include <algorithm>
#include <array>

#include "image/image_kind.h"
#include "image/load_image.h"
#include "link/port/port_resolver.h"
#include "pages/image_file_chooser.h"
#include "pages/page_updating.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {

constexpr int kPortRows = 128;

const QString kLoadFailedText = "File not found or Firmware Hex file format error!";

// The EDID's serial text is single-byte text, one character per byte (Latin-1), as the
// display's own tools read it; the box only takes characters that have such a byte, so
// that what it shows is exactly what is written.
QString serialTextOf(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string serialBytesOf(const QString& text) {
    return text.toLatin1().toStdString();
}

class SingleByteText final : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (const QChar c : input)
            if (c.unicode() > 0xFF) return Invalid;
        return Acceptable;
    }
};

}  // namespace

CPAGE1::CPAGE1(WizardContext& context) : WizardFramePage(context, kConfigurationPageId) {
    connectBodyControls();
    nameFieldControls();
    if (auto* serial = controlAs<QLineEdit>(kSerialText))
        serial->setValidator(new SingleByteText(serial));
}

QComboBox* CPAGE1::portList() const {
    return controlAs<QComboBox>(kPortList);
}

void CPAGE1::connectBodyControls() {
    if (auto* browse = controlAs<QPushButton>(kBrowseButton))
        connect(browse, &QPushButton::clicked, this, [this] { this->browse(); });
    // Every change of the box counts, however it came: a click, the keyboard, an
    // accessibility tool's toggle or a program.
    if (auto* vcom = controlAs<QCheckBox>(kVcomBox)) {
        connect(vcom, &QCheckBox::toggled, this, [this](bool checked) {
            session().settings.ethernetVcom = checked ? 1 : 0;
            refreshPortState();
        });
    }
    if (QComboBox* ports = portList()) {
        connect(ports, &QComboBox::activated, this, [this](int row) {
            session().settings.portIndex = static_cast<std::uint8_t>(row);
            refreshPortState();
        });
        connect(ports, &QComboBox::currentIndexChanged, this,
                [this](int row) { showPortDevice(row); });
    }
    if (auto* years = controlAs<QComboBox>(kYearList)) {
        connect(years, &QComboBox::activated, this,
                [this](int row) { session().edidYearIndex = static_cast<std::uint8_t>(row); });
    }
    if (auto* weeks = controlAs<QComboBox>(kWeekList)) {
        connect(weeks, &QComboBox::activated, this,
                [this](int row) { session().edidWeek = static_cast<std::uint8_t>(row + 1); });
    }
}

// Edit fields and lists carry no text of their own: they are named after their labels, so
// that screen readers and test tools find them.
void CPAGE1::nameFieldControls() {
    const std::array<std::pair<int, const char*>, 5> names = {{
        {kFilePath, "Select Firmware File (*.hex)"},
        {kPortList, "Select Com Port"},
        {kYearList, "Year"},
        {kWeekList, "Week"},
        {kSerialText, "SN"},
    }};
    for (const auto& [id, name] : names) {
        if (QWidget* widget = control(id)) widget->setAccessibleName(name);
    }
}

bool CPAGE1::initialise() {
    UpdateSession& s = session();
    s.image.kind = MainFirmwareA;
    if (auto* path = controlAs<QLineEdit>(kFilePath))
        path->setText(QString::fromStdString(s.settings.imageFolder + s.settings.imageFileName));
    fillPortList();
    if (auto* vcom = controlAs<QCheckBox>(kVcomBox)) {
        // Showing the saved choice is no change of it: the port state is refreshed only
        // once the image has loaded.
        const QSignalBlocker quiet(vcom);
        vcom->setChecked(s.settings.ethernetVcom != 0);
    }
    s.resetDisplayIdentity();
    // An index outside a list leaves it without a selected row; the value stays as it is.
    if (auto* years = controlAs<QComboBox>(kYearList))
        years->setCurrentIndex(s.edidYearIndex < years->count() ? s.edidYearIndex : -1);
    if (auto* weeks = controlAs<QComboBox>(kWeekList)) {
        const int row = int{s.edidWeek} - 1;
        weeks->setCurrentIndex(row >= 0 && row < weeks->count() ? row : -1);
    }
    loadImage();
    return true;
}

void CPAGE1::fillPortList() {
    QComboBox* ports = portList();
    if (!ports) return;
    ports->clear();
    const PortResolver& resolver = context().ports;
    for (int n = 0; n < kPortRows; ++n) {
        ports->addItem(QString("COM%1").arg(n));
        // Where COM numbers are not device names, each row tells which device it opens.
        if (n > 0 && resolver.naming() == PortNaming::Posix) {
            const std::string device = resolver.deviceFor(n);
            ports->setItemData(
                n, device.empty() ? QString("no device") : QString::fromStdString(device),
                Qt::ToolTipRole);
        }
    }
    if (resolver.naming() == PortNaming::Posix && !portDevice_) {
        portDevice_ = new QLabel(this);
        portDevice_->setObjectName("portDevice");
        portDevice_->setTextFormat(Qt::PlainText);
        QFont small = font();
        small.setPointSizeF(font().pointSizeF() * 0.85);
        portDevice_->setFont(small);
        placePortDevice(*ports);
        portDevice_->show();
    }
    const int row = session().settings.portIndex;
    ports->setCurrentIndex(row < kPortRows ? row : -1);
    showPortDevice(ports->currentIndex());
}

// The device line sits under the port list, inside the "Configurations" box, as far below
// the list as the port label sits below the file field above it. Where the box's frame
// would cut through the line, the box grows downward, and nothing else moves.
void CPAGE1::placePortDevice(const QComboBox& ports) {
    constexpr int kMarginInsideBox = 2;
    const QWidget* fileField = control(kFilePath);
    const QWidget* portLabel = control(kPortLabel);
    const int gap = fileField && portLabel
                        ? portLabel->geometry().top() - fileField->geometry().bottom() - 1
                        : kMarginInsideBox;
    const QRect list = ports.geometry();
    const int height = portDevice_->sizeHint().height();
    portDevice_->setGeometry(list.left(), list.bottom() + 1 + gap, width() - list.left() - 24,
                             height);
    auto* group = findChild<QGroupBox*>();
    if (!group) return;
    const int inside = group->geometry().top() + group->contentsRect().bottom();
    const int needed = portDevice_->geometry().bottom() + kMarginInsideBox - inside;
    if (needed > 0) group->resize(group->width(), group->height() + needed);
}

void CPAGE1::showPortDevice(int row) {
    if (!portDevice_) return;
    const QString device =
        row > 0 && portList() ? portList()->itemData(row, Qt::ToolTipRole).toString() : QString();
    portDevice_->setText(device.isEmpty() ? QString() : "Device: " + device);
    portDevice_->setAccessibleName(portDevice_->text());
}

void CPAGE1::setShown(int controlId, bool shown) {
    if (QWidget* widget = control(controlId)) widget->setVisible(shown);
}

void CPAGE1::setEdidFieldsVisible(bool visible) {
    for (const int id : kEdidFields) setShown(id, visible);
}

void CPAGE1::loadImage() {
    UpdateSession& s = session();
    setEdidFieldsVisible(false);
    const LoadOutcome outcome =
        tarvel::loadImage(s.settings.imageFolder, s.settings.imageFileName, s.image);
    if (outcome.ok && isEdid(s.image.kind)) {
        if (auto* serial = controlAs<QLineEdit>(kSerialText))
            serial->setText(serialTextOf(outcome.serialSuggestion));
        setEdidFieldsVisible(true);
        setShown(kHint, false);
    }
    setShown(kWillUpdateLine, true);
    setShown(kDescription, true);
    if (QWidget* description = control(kDescription))
        description->setToolTip(QString::fromStdString(outcome.ok ? std::string() : outcome.error));
    imageLoaded_ = outcome.ok;
    if (outcome.ok) {
        setControlText(kDescription, QString::fromStdString(outcome.description));
        fitDescriptionHeight();
        refreshPortState();
        return;
    }
    setShown(kHint, false);
    setControlText(kDescription, kLoadFailedText);
    if (QPushButton* next = nextButton()) next->setEnabled(false);
}

// The template sizes the description's box for four lines of the 16-pixel Arial. Where Arial
// is not installed, its look-alike spaces the lines a little wider: the box then grows
// downward into the gap above the hint rather than cutting off the file name.
void CPAGE1::fitDescriptionHeight() {
    auto* description = controlAs<QLabel>(kDescription);
    if (!description) return;
    if (descriptionTemplateHeight_ == 0) descriptionTemplateHeight_ = description->height();
    const int needed = description->heightForWidth(description->width());
    description->resize(description->width(), std::max(descriptionTemplateHeight_, needed));
}

void CPAGE1::refreshPortState() {
    UpdateSession& s = session();
    s.vcomMode = s.settings.ethernetVcom != 0;
    QComboBox* ports = portList();
    int selected = -1;
    if (ports && ports->count() > 0) {
        ports->setItemText(0, s.vcomMode ? "Please Select COM Port:" : "AUTO");
        const int row = s.settings.portIndex;
        ports->setCurrentIndex(row < ports->count() ? row : -1);
        if (ports->currentIndex() >= 0) ports->setEditText(ports->currentText());
        selected = ports->currentIndex();
    }
    // An Ethernet VCOM link needs an explicit port; a serial link may leave it to the search.
    // A choice of port never lets an image that failed to load go on.
    const bool canGoOn = imageLoaded_ && (!s.vcomMode || selected != 0);
    if (QPushButton* next = nextButton()) next->setEnabled(canGoOn);
    setShown(kHint, canGoOn && !isEdid(s.image.kind));
}

void CPAGE1::browse() {
    ImageFileChooser chooser(this);
    if (!session().settings.imageFolder.empty())
        chooser.setDirectory(QString::fromStdString(session().settings.imageFolder));
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    chooseImageFile(chooser.selectedFiles().constFirst());
}

void CPAGE1::chooseImageFile(const QString& fullPath) {
    const QString path = QDir::toNativeSeparators(fullPath);
    const QString name = QFileInfo(fullPath).fileName();
    // The folder is the path with the file's own name cut off its end, so it keeps its
    // separator, whatever the folder itself is called.
    const QString folder = path.left(path.size() - name.size());
    if (auto* edit = controlAs<QLineEdit>(kFilePath)) edit->setText(path);
    session().settings.imageFileName = name.toStdString();
    session().settings.imageFolder = folder.toStdString();
    loadImage();
}

void CPAGE1::onCloseRequested() {
    const auto* updating = dynamic_cast<const CPAGE5*>(livePage(kUpdatingPageId));
    if (updating && updating->updateRunning()) return;
    WizardFramePage::onCloseRequested();
}

void CPAGE1::onNext() {
    if (auto* serial = controlAs<QLineEdit>(kSerialText))
        session().edidSerialText = serialBytesOf(serial->text());
    postCommand(PageCommand::Next);
}

}  // namespace tarvel
