// Bad local state met by the wizard: a settings store that is corrupt, unreadable or in a
// folder that cannot be written; a stored image file that is gone; a stored port that maps
// to no device. (An image file that changes after page 1: wizard_e2e_test.) Each ends
// in the behaviour the wizard promises, never in a crash, and loses nothing it holds.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/settings_store.h"
#include "link/result_codes.h"
#include "pages/page_configuration.h"
#include "pages/page_updating.h"
#include "tests/gui/support/wizard_harness.h"
#include "tests/support/hex_fixtures.h"  // TempDir
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace tarvel;
using tarvel::test::WizardOnPage1;

namespace {

const QString kLoadFailed = "File not found or Firmware Hex file format error!";
constexpr int kStatusLine = CPAGE5::kStatusLine;
constexpr int kLoadStatus = CPAGE1::kDescription;
constexpr int kPageChangeTimeoutMs = 20000;
constexpr char kFastTimeScale[] = "0.01";

// XDG_CONFIG_HOME of this test program, pointed at a temporary folder before the
// application starts.
QTemporaryDir* configHome = nullptr;

QString companyFolder() {
    return configHome->filePath("Quensa");
}
QString storePath() {
    return companyFolder() + QStringLiteral("/%1.ini").arg(QCoreApplication::applicationName());
}

// The store as the application opens it: the INI file above, or on Windows this test
// program's own key in the registry.
std::unique_ptr<QSettings> store() {
    return openSettingsStore(QCoreApplication::applicationName());
}

#ifdef Q_OS_WIN
constexpr char kNoStoreFile[] =
    "On Windows the store is the registry: there is no file or folder to make unreadable";

// Values of the store's section no write of the wizard makes: numbers as binary data and
// as text that is no number, and a line list where a number belongs.
void corruptRegistryStore() {
    const std::wstring key = QStringLiteral("Software\\Quensa\\%1\\%2")
                                 .arg(QCoreApplication::applicationName(), kSettingsSection)
                                 .toStdWString();
    HKEY section = nullptr;
    QCOMPARE(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                             &section, nullptr),
             LONG{ERROR_SUCCESS});
    const QByteArray garbage = QByteArray("\0\xff\x01\x02", 4) + QByteArray(300, '\xfe');
    const wchar_t notANumber[] = L"\x01[[\xfffe";
    const wchar_t lines[] =
        L"5\0"
        L"7\0";
    const auto bytes = [](const auto* data) { return reinterpret_cast<const BYTE*>(data); };
    RegSetValueExW(section, L"Com Port", 0, REG_BINARY, bytes(garbage.data()),
                   DWORD(garbage.size()));
    RegSetValueExW(section, L"Baud Rate", 0, REG_SZ, bytes(notANumber), sizeof notANumber);
    RegSetValueExW(section, L"Internet VCom", 0, REG_MULTI_SZ, bytes(lines), sizeof lines);
    RegCloseKey(section);
}
#endif

CKestrelApp& app() {
    return *static_cast<CKestrelApp*>(QCoreApplication::instance());
}

// One run of the application whose wizard only changes the port, as a user would.
void runChangingThePort(std::uint8_t port) {
    app().run([port](CKestrelApp& a) { a.session().settings.portIndex = port; },
              CalendarDate{2013, 1, 6});
}

// The sample main firmware image, copied into a folder of its own.
struct ImageFolder {
    ImageFolder() {
        QFile::copy(TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex",
                    QString::fromStdString(path()));
    }
    std::string path() const { return files.folder() + "image.hex"; }
    test::TempDir files;
};

}  // namespace

class BadStateTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        store()->clear();
        QFile::remove(storePath());
        QDir(storePath()).removeRecursively();
        if (QFileInfo(companyFolder()).isFile()) QFile::remove(companyFolder());
        QDir().mkpath(companyFolder());
    }

    void corruptStoreGivesDefaultsAndKeepsTheNewChoice() {
#ifdef Q_OS_WIN
        corruptRegistryStore();
#else
        QFile file(storePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\0\xff[Standard\n\x01=\x02\nCom Port=\n[[\n", 27) +
                   QByteArray(300, '\xfe'));
        file.close();
#endif
        runChangingThePort(5);
        QCOMPARE(app().loadedSettings(), UpdateSettings{});
        QCOMPARE(store()->value("Standard/Com Port").toInt(), 5);
    }

    void unreadableStoreGivesDefaultsAndTheRunEnds() {
#ifdef Q_OS_WIN
        QSKIP(kNoStoreFile);
#endif
        QVERIFY(QDir().mkpath(storePath()));  // a folder where the store's file should be
        runChangingThePort(7);
        QCOMPARE(app().loadedSettings(), UpdateSettings{});
        QCOMPARE(int{app().session().settings.portIndex}, 7);
        QVERIFY(QFileInfo(storePath()).isDir());  // left as it was
    }

    void settingsFolderThatCannotBeWrittenIsIgnored() {
#ifdef Q_OS_WIN
        QSKIP(kNoStoreFile);
#endif
        QDir(companyFolder()).removeRecursively();
        QFile blocker(companyFolder());  // a file where the store's folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder\n");
        blocker.close();
        runChangingThePort(9);
        QCOMPARE(int{app().session().settings.portIndex}, 9);
        QVERIFY(QFileInfo(companyFolder()).isFile());
        QFile::remove(companyFolder());
    }

    // The stored name stays in the store: the user finds it again on page 1 next time.
    void storedImageThatIsGoneShowsTheLoadErrorAndIsKept() {
        store()->setValue("Standard/INI File", "gone.hex");
        store()->setValue("Standard/File Path", configHome->path() + "/no-such-folder/");
        QString shown;
        bool nextEnabled = true;
        app().run(
            [&](CKestrelApp& a) {
                test::RecordingUrlOpener browser;
                PageRegistry registry;
                WizardContext context = a.wizardContext(browser, registry);
                CPAGE1 page1(context);
                QTimer::singleShot(0, &page1, [&] {
                    shown = page1.controlText(kLoadStatus);
                    nextEnabled = page1.nextButton()->isEnabled();
                    QTest::mouseClick(page1.exitButton(), Qt::LeftButton);
                });
                page1.run();
            },
            CalendarDate{2013, 1, 6});
        QCOMPARE(shown, kLoadFailed);
        QVERIFY(!nextEnabled);
        QCOMPARE(store()->value("Standard/INI File").toString(), QString("gone.hex"));
    }

    void storedPortWithoutDeviceEndsWithNoDisplay() {
        ImageFolder image;
        WizardOnPage1 wizard(image.files.folder(), "image.hex", 100);  // COM97+ map to no device
        wizard.next();                                                 // power page
        wizard.next();                                                 // cable page
        QCOMPARE(wizard.at(), kCablePageId);
        wizard.next();  // the search
        QTRY_COMPARE_WITH_TIMEOUT(wizard.at(), kConnectNoDisplayPageId, kPageChangeTimeoutMs);
        QCOMPARE(int{wizard.harness.session.settings.portIndex}, 100);  // the choice stays
    }
};

int main(int argc, char** argv) {
    QTemporaryDir home;
    configHome = &home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    // Every protocol pause shortened: the updates here end before any frame is sent.
    qputenv("TARVEL_TIME_SCALE", kFastTimeScale);
    CKestrelApp application(argc, argv);
    BadStateTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "bad_state_test.moc"
