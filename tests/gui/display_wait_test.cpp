// The pages' waits that the display sees on its line: never over before their time by the
// clock the page was given, however early the event loop's timer comes.
#include <QElapsedTimer>
#include <QTest>
#include <chrono>

#include "link/port/clock.h"
#include "link/power_on.h"
#include "pages/display_wait.h"

using namespace std::chrono;
using tarvel::Clock;
using tarvel::Millis;
using tarvel::pages::DisplayWait;

namespace {

// A clock whose time runs slower than the machine's by the given rate: every timer of the
// event loop comes early by its measure, as a coarse timer or an early precise one does.
class SlowClock final : public Clock {
  public:
    explicit SlowClock(double rate) : rate_(rate) {}
    TimePoint now() const override {
        const auto real = steady_clock::now() - origin_;
        return origin_ + duration_cast<steady_clock::duration>(real * rate_);
    }
    void sleep(Millis) override {}
    microseconds scaled(Millis duration) const override { return duration; }

  private:
    const TimePoint origin_ = steady_clock::now();
    double rate_;
};

// Runs the wait to its end; returns the clock's time from start to the routine.
microseconds measure(DisplayWait& wait, const Clock& clock, Millis duration) {
    const auto started = clock.now();
    Clock::TimePoint ended{};
    int runs = 0;
    wait.start(duration, [&] {
        ended = clock.now();
        ++runs;
    });
    QElapsedTimer guard;
    guard.start();
    while (runs == 0 && guard.elapsed() < 10000) QTest::qWait(1);
    QTest::qWait(20);
    return runs == 1 ? duration_cast<microseconds>(ended - started) : microseconds(-1);
}

}  // namespace

class DisplayWaitTest : public QObject {
    Q_OBJECT
  private slots:
    void endsOnlyWhenTheClockSaysSo() {
        SlowClock clock(0.7);
        DisplayWait wait(clock);
        const auto elapsed = measure(wait, clock, Millis(100));
        QVERIFY2(elapsed >= milliseconds(100), qPrintable(QString::number(elapsed.count())));
        QVERIFY(!wait.isActive());
    }

    // The page waits under a compressed clock, as the end-to-end tests run them: each lasts
    // at least its compressed length in real time.
    void pageWaitsLastTheirScaledLength() {
        tarvel::SystemClock clock(0.05);
        DisplayWait wait(clock);
        for (const Millis duration :
             {tarvel::kResultShownFor, tarvel::kPowerOnDelay, tarvel::kPowerOnFramePause}) {
            const auto elapsed = measure(wait, clock, duration);
            QVERIFY2(
                elapsed >= clock.scaled(duration),
                qPrintable(QString("%1 us for %2 ms").arg(elapsed.count()).arg(duration.count())));
        }
    }

    void stoppedOrRestartedWaitRunsOnlyTheLastRoutine() {
        tarvel::SystemClock clock;
        DisplayWait wait(clock);
        int first = 0;
        int second = 0;
        wait.start(Millis(5), [&] { ++first; });
        wait.stop();
        QTest::qWait(30);
        QCOMPARE(first, 0);
        wait.start(Millis(50), [&] { ++first; });
        wait.start(Millis(5), [&] { ++second; });
        QTRY_COMPARE(second, 1);
        QTest::qWait(80);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
    }
};

QTEST_MAIN(DisplayWaitTest)
#include "display_wait_test.moc"
