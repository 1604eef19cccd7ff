// The port map as the wizard's store writes it (QSettings, INI format), read by the wizard
// and by tarvel-flash alike: one file, one meaning.
#include <QSettings>
#include <QTest>

#include <filesystem>

#include "app/settings_store.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

class SharedPortMapTest : public QObject {
    Q_OBJECT
  private slots:
    // A device path with every character QSettings quotes or escapes in a value.
    void toolReachesTheDeviceTheWizardMapsTo() {
        tarvel::test::SimProcess sim(
            {"--start", "on", "--model", "TVL-5500", "--time-scale", "0.05"});
        QVERIFY2(sim.started(), sim.startError().c_str());
        tarvel::test::TempDir dir;
        const std::filesystem::path link =
            dir.path() / "d\xC3\xA9mo; \"line\", back\\slash\tand tab ";
        std::filesystem::create_symlink(sim.portPath(), link);
        const QString file = QString::fromStdString((dir.path() / "store.ini").string());
        {
            QSettings store(file, QSettings::IniFormat);
            store.setValue("Standard/INI File", "image one.hex");
            store.setValue("Ports/COM7", QString::fromStdString(link.string()));
            store.setValue("Ports/COM8", "tcp://127.0.0.1:1");
        }
        QSettings store(file, QSettings::IniFormat);
        QCOMPARE(tarvel::readAppConfig(store).portMap.at(7), link.string());

        const tarvel::test::ToolRun run =
            tarvel::test::runTool({"discover", "--port", "COM7", "--settings", file.toStdString(),
                                   "--time-scale", "0.05"});
        QVERIFY2(run.exitStatus == 0,
                 (tarvel::test::readWhole(file.toStdString()) + run.err).c_str());
        QVERIFY(run.out.find("Model: TVL-5500") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(SharedPortMapTest)
#include "shared_port_map_test.moc"
