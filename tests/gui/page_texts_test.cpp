#include <QTest>

#include "image/image_kind.h"
#include "pages/page_texts.h"

using namespace tarvel;
using namespace tarvel::pages;

namespace {

UpdateSession sessionWith(ImageKind kind, IdentityState identityState, std::string model,
                          std::string portName) {
    UpdateSession session;
    session.image.kind = kind;
    session.identityState = identityState;
    session.displayModelId = std::move(model);
    session.portName = std::move(portName);
    return session;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

class PageTextsTest : public QObject {
    Q_OBJECT
  private slots:
    void connectorNoteByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("note");
        const QString vga = "Note: Do NOT connect any devices to VGA connector.";
        QTest::newRow("MainFirmwareA") << int{MainFirmwareA} << " ";
        QTest::newRow("MainFirmwareB") << int{MainFirmwareB} << " ";
        QTest::newRow("SubMicroTqr") << int{SubMicroTqr} << vga;
        QTest::newRow("SubMicroTqm") << int{SubMicroTqm} << vga;
        QTest::newRow("McuBoard") << int{McuBoard} << " ";
        QTest::newRow("VgaEdid") << int{VgaEdid} << vga;
        QTest::newRow("DviEdid") << int{DviEdid}
                                 << "Note: Do NOT connect any devices to DVI connector.";
    }
    void connectorNoteByKind() {
        QFETCH(int, kind);
        QFETCH(QString, note);
        QCOMPARE(q(connectorNote(static_cast<ImageKind>(kind))), note);
    }

    void otherTypeNoteFollowsVcomMode() {
        QCOMPARE(q(otherTypeNote(0)),
                 "Other type:\nUse USB to RS232 cable to connect PC, if your PC is not "
                 "equipped with RS232 port.");
        QCOMPARE(q(otherTypeNote(1)),
                 "Other type:\nUse Ethernet cable to connect PC, if your Display is equipped "
                 "with Ethernet VCOM port.");
    }

    void portTextIsWhatFollowsTheLastBackslash_data() {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("text");
        QTest::newRow("COM3") << "\\\\.\\COM3"
                              << "COM3";
        QTest::newRow("COM12") << "\\\\.\\COM12"
                               << "COM12";
        QTest::newRow("COM127") << "\\\\.\\COM127"
                                << "COM127";
        QTest::newRow("placeholder") << "COM4"
                                     << "COM4";
        QTest::newRow("trailing backslash") << "COM\\"
                                            << "";
    }
    void portTextIsWhatFollowsTheLastBackslash() {
        QFETCH(QString, portName);
        QFETCH(QString, text);
        QCOMPARE(q(portTextOf(portName.toStdString())), text);
    }

    void displayLines_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("identityState");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("ready");
        QTest::addColumn<QString>("updating");
        QTest::newRow("placeholder identity")
            << int{MainFirmwareA} << int{IdentityPlaceholder} << "MD-XC70KKQ" << 0
            << "MD-XC70KKQ - Serial number xxxxxxxxxxxx on COM4 port"
            << "MD-XC70KKQ - Serial number xxxxxxxxxxxx on COM4 port";
        QTest::newRow("main firmware, model read") << int{MainFirmwareA} << int{IdentityModelName}
                                                   << "XY-100" << 3 << "XY-100 on COM3 port"
                                                   << "XY-100 on COM3 port";
        QTest::newRow("sub-micro, model read")
            << int{SubMicroTqr} << int{IdentityModelName} << "QRT4402" << 12
            << "QRT4402 Sub-Micro on COM12 port"
            << "QRT4402 Sub-Micro on COM12 port";
        QTest::newRow("sub-micro, no model") << int{SubMicroTqm} << int{IdentityNoModelName}
                                             << "ignored" << 12 << " Sub-Micro -  on COM12 port"
                                             << " Sub-Micro - on COM12 port";
        QTest::newRow("MCU board, no model") << int{McuBoard} << int{IdentityNoModelName} << ""
                                             << 127 << " MCU Board -  on COM127 port"
                                             << " MCU Board - on COM127 port";
        QTest::newRow("main firmware, no model")
            << int{MainFirmwareA} << int{IdentityNoModelName} << "" << 12 << " -  on COM12 port"
            << " - on COM12 port";
        QTest::newRow("EDID, model read")
            << int{DviEdid} << int{IdentityModelName} << "XY-100" << 3 << "XY-100 on COM3 port"
            << "XY-100 on COM3 port";
    }
    void displayLines() {
        QFETCH(int, kind);
        QFETCH(int, identityState);
        QFETCH(QString, model);
        QFETCH(int, port);
        QFETCH(QString, ready);
        QFETCH(QString, updating);
        const std::string portName = port == 0 ? "COM4" : "\\\\.\\COM" + std::to_string(port);
        const UpdateSession session =
            sessionWith(static_cast<ImageKind>(kind), static_cast<IdentityState>(identityState),
                        model.toStdString(), portName);
        QCOMPARE(q(displayLine(session, DisplayLineStyle::Ready)), ready);
        QCOMPARE(q(displayLine(session, DisplayLineStyle::Updating)), updating);
    }

    void warningIsJoinedWithoutFormatting() {
        QCOMPARE(q(warningLine("A%sB{0}", "100%d")),
                 "Warning: A Display (A%sB{0}) was found, but it's not compatible with this "
                 "firmware update. This update is for Display (100%d) only.");
        QCOMPARE(q(warningLine("", "")),
                 "Warning: A Display () was found, but it's not compatible with this firmware "
                 "update. This update is for Display () only.");
    }

    void readyWarningOnlyForARefusedDisplay_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("imageModel");
        QTest::addColumn<int>("identityState");
        QTest::addColumn<QString>("displayModel");
        QTest::addColumn<bool>("warned");
        QTest::newRow("name inside model")
            << int{MainFirmwareA} << "XY-100" << int{IdentityModelName} << "NEW XY-100 LX" << false;
        QTest::newRow("case differs")
            << int{MainFirmwareB} << "xy-100" << int{IdentityModelName} << "XY-100" << true;
        QTest::newRow("empty image name")
            << int{MainFirmwareA} << "" << int{IdentityModelName} << "XY-100" << false;
        QTest::newRow("no model read")
            << int{MainFirmwareA} << "XY-100" << int{IdentityNoModelName} << "ZZ" << false;
        QTest::newRow("placeholder identity")
            << int{MainFirmwareA} << "XY-100" << int{IdentityPlaceholder} << "MD-XC70KKQ" << true;
        QTest::newRow("sub-micro image")
            << int{SubMicroTqr} << "TQR Series" << int{IdentityModelName} << "ZZ" << false;
        QTest::newRow("EDID image")
            << int{VgaEdid} << "XY-100" << int{IdentityModelName} << "ZZ" << false;
        QTest::newRow("empty display name")
            << int{MainFirmwareA} << "XY-100" << int{IdentityModelName} << "" << true;
    }
    void readyWarningOnlyForARefusedDisplay() {
        QFETCH(int, kind);
        QFETCH(QString, imageModel);
        QFETCH(int, identityState);
        QFETCH(QString, displayModel);
        QFETCH(bool, warned);
        UpdateSession session =
            sessionWith(static_cast<ImageKind>(kind), static_cast<IdentityState>(identityState),
                        displayModel.toStdString(), "COM4");
        session.image.modelName = imageModel.toStdString();
        const std::string expected =
            warned ? warningLine(session.displayModelId, session.image.modelName) : " ";
        QCOMPARE(q(readyWarning(session)), q(expected));
    }
};

QTEST_APPLESS_MAIN(PageTextsTest)
#include "page_texts_test.moc"
