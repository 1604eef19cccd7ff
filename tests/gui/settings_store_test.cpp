// The settings kept between runs, on a real INI store in a temporary folder.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/settings_store.h"
#include "pages/page_configuration.h"
#include "tests/gui/support/wizard_harness.h"

namespace {

// Where the store of this test program lives: XDG_CONFIG_HOME is pointed at a temporary
// folder before the application starts.
QTemporaryDir* configHome = nullptr;

QString storePath() {
    return configHome->filePath(
        QStringLiteral("Quensa/%1.ini").arg(QCoreApplication::applicationName()));
}

QStringList storedKeys(const QString& path) {
    QSettings store(path, QSettings::IniFormat);
    return store.allKeys();
}

}  // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT
  private:
    QTemporaryDir folder_;
    QString path() const { return folder_.filePath("store.ini"); }

  private slots:
    void init() { QFile::remove(path()); }

    void firstRunReadsDefaultsAndWritesNothing() {
        QSettings store(path(), QSettings::IniFormat);
        const tarvel::UpdateSettings loaded = tarvel::readUpdateSettings(store);
        QCOMPARE(loaded, tarvel::UpdateSettings{});
        tarvel::writeChangedSettings(store, loaded, loaded);
        QVERIFY(storedKeys(path()).isEmpty());
    }

    void portAndBaudKeepTheirLowByte() {
        {
            QSettings store(path(), QSettings::IniFormat);
            store.setValue("Standard/Com Port", 300);
            store.setValue("Standard/Baud Rate", 258);
            store.setValue("Standard/Internet VCom", 1);
        }
        QSettings store(path(), QSettings::IniFormat);
        const tarvel::UpdateSettings loaded = tarvel::readUpdateSettings(store);
        QCOMPARE(int{loaded.portIndex}, 44);
        QCOMPARE(int{loaded.baudIndex}, 2);
        QCOMPARE(loaded.ethernetVcom, 1);
        // Unchanged, it is not written back: the stored 300 stays.
        tarvel::writeChangedSettings(store, loaded, loaded);
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value("Standard/Com Port").toInt(), 300);
    }

    // Unlike the port and baud choices, the VCOM flag is a whole signed 32-bit value.
    void vcomFlagKeepsItsThirtyTwoBits() {
        for (const int stored : {258, -1}) {
            {
                QSettings store(path(), QSettings::IniFormat);
                store.setValue("Standard/Internet VCom", stored);
            }
            QSettings store(path(), QSettings::IniFormat);
            QCOMPARE(tarvel::readUpdateSettings(store).ethernetVcom, stored);
        }
    }

    void onlyTheChangedValueIsWritten() {
        QSettings store(path(), QSettings::IniFormat);
        const tarvel::UpdateSettings loaded = tarvel::readUpdateSettings(store);
        tarvel::UpdateSettings current = loaded;
        current.portIndex = 3;
        tarvel::writeChangedSettings(store, loaded, current);
        QCOMPARE(storedKeys(path()), QStringList{"Standard/Com Port"});
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value("Standard/Com Port").toInt(), 3);
    }

    void stringsCompareByteWise() {
        QSettings store(path(), QSettings::IniFormat);
        tarvel::UpdateSettings loaded;
        loaded.imageFileName = "Image.hex";
        tarvel::UpdateSettings current = loaded;
        current.imageFileName = "image.hex";  // only the case differs
        tarvel::writeChangedSettings(store, loaded, current);
        QCOMPARE(storedKeys(path()), QStringList{"Standard/INI File"});
        QCOMPARE(tarvel::readUpdateSettings(store).imageFileName, std::string("image.hex"));
    }

    void corruptStoreYieldsDefaults() {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xff\xfe[Standard\n=\x01\x02\nCom%20Port=abc\nBaud%20Rate=\n[[[\n");
        file.close();
        QSettings store(path(), QSettings::IniFormat);
        QCOMPARE(tarvel::readUpdateSettings(store), tarvel::UpdateSettings{});
        const tarvel::AppConfig config = tarvel::readAppConfig(store);
        QCOMPARE(config.links.productUrl, tarvel::SiteLinks{}.productUrl);
        QVERIFY(config.portMap.empty());
    }

    void portMapAndLinksAreRead() {
        {
            QSettings store(path(), QSettings::IniFormat);
            store.setValue("Ports/COM3", "/dev/ttyUSB0");
            store.setValue("Ports/COM12", "tcp://127.0.0.1:5000");
            store.setValue("Ports/LPT1", "/dev/lp0");
            store.setValue("Links/Support", "https://support.example/help");
        }
        QSettings store(path(), QSettings::IniFormat);
        const tarvel::AppConfig config = tarvel::readAppConfig(store);
        const std::map<int, std::string> expected = {{3, "/dev/ttyUSB0"},
                                                     {12, "tcp://127.0.0.1:5000"}};
        QCOMPARE(config.portMap, expected);
        QCOMPARE(config.links.supportUrl, std::string("https://support.example/help"));
        QCOMPARE(config.links.productUrl, tarvel::SiteLinks{}.productUrl);
    }

    // The application's own run: settings from the per-user store named after the
    // program, the real page 1 run modally, Exit, and only the changed port saved.
    void applicationRunSavesOnlyWhatChanged() {
#ifdef Q_OS_WIN
        QSKIP("the store is the registry on Windows");
#endif
        QFile::remove(storePath());
        {
            QSettings store(storePath(), QSettings::IniFormat);
            store.setValue("Standard/INI File", "kept.hex");
        }
        auto& app = *static_cast<tarvel::CKestrelApp*>(QCoreApplication::instance());
        int wizardResult = -1;
        app.run(
            [&](tarvel::CKestrelApp& application) {
                tarvel::test::RecordingUrlOpener browser;
                tarvel::PageRegistry registry;
                tarvel::WizardContext context = application.wizardContext(browser, registry);
                tarvel::CPAGE1 page1(context);
                QTimer::singleShot(0, &page1, [&] {
                    QVERIFY(page1.isVisible());
                    application.session().settings.portIndex = 5;
                    QTest::mouseClick(page1.exitButton(), Qt::LeftButton);
                });
                wizardResult = page1.run();
            },
            tarvel::CalendarDate{2013, 1, 6});
        QCOMPARE(wizardResult, 1);
        QCOMPARE(app.session().settings.imageFileName, std::string("kept.hex"));
        QCOMPARE(int{app.session().edidYearIndex}, 3);
        QCOMPARE(int{app.session().edidWeek}, 2);
        QSettings store(storePath(), QSettings::IniFormat);
        QCOMPARE(store.allKeys(), (QStringList{"Standard/Com Port", "Standard/INI File"}));
        QCOMPARE(store.value("Standard/Com Port").toInt(), 5);
    }
};

int main(int argc, char** argv) {
    QTemporaryDir home;
    configHome = &home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    tarvel::CKestrelApp app(argc, argv);
    SettingsStoreTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "settings_store_test.moc"
