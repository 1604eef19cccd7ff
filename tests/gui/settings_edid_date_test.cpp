// The proposed EDID manufacture date: weeks from Sunday, week 1 holding 1 January.
#include <QTest>

#include "app/edid_default_date.h"

using tarvel::CalendarDate;
using tarvel::defaultEdidDate;

class EdidDefaultDateTest : public QObject {
    Q_OBJECT
  private slots:
    void proposesYearIndexAndWeek_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("yearIndex");
        QTest::addColumn<int>("week");
        // Before 2010 the year counts as 2010 (index 0, offset 11); day of year is its own.
        QTest::newRow("2009 counts as 2010") << 2009 << 1 << 1 << 0 << 1;
        QTest::newRow("2009 late December") << 2009 << 12 << 31 << 0 << 53;
        QTest::newRow("1 Jan 2013 (Tuesday)") << 2013 << 1 << 1 << 3 << 1;
        QTest::newRow("Sat 5 Jan 2013") << 2013 << 1 << 5 << 3 << 1;
        QTest::newRow("Sun 6 Jan 2013") << 2013 << 1 << 6 << 3 << 2;
        QTest::newRow("1 Jan 2017 (Sunday)") << 2017 << 1 << 1 << 7 << 1;
        QTest::newRow("Sat 7 Jan 2017") << 2017 << 1 << 7 << 7 << 1;
        QTest::newRow("Sun 8 Jan 2017") << 2017 << 1 << 8 << 7 << 2;
        // From 2020 on the weekday of each year's own 1 January counts, not a fixed 7.
        QTest::newRow("Sun 6 Dec 2026") << 2026 << 12 << 6 << 16 << 50;
        QTest::newRow("Sat 5 Dec 2026") << 2026 << 12 << 5 << 16 << 49;
        QTest::newRow("1 Jan 2026 (Thursday)") << 2026 << 1 << 1 << 16 << 1;
        QTest::newRow("Sun 4 Jan 2026") << 2026 << 1 << 4 << 16 << 2;
        QTest::newRow("leap day 2024") << 2024 << 2 << 29 << 14 << 9;
        QTest::newRow("31 Dec 2024 (leap year)") << 2024 << 12 << 31 << 14 << 53;
    }
    void proposesYearIndexAndWeek() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        const tarvel::EdidDate date = defaultEdidDate(
            CalendarDate{year, static_cast<unsigned>(month), static_cast<unsigned>(day)});
        QFETCH(int, yearIndex);
        QFETCH(int, week);
        QCOMPARE(int{date.yearIndex}, yearIndex);
        QCOMPARE(int{date.week}, week);
    }

    // The listed offsets of 2010 .. 2019 are 6 + the weekday of their 1 January.
    void offsetsMatchTheDecadeTable() {
        const int table[] = {11, 12, 6, 8, 9, 10, 11, 6, 7, 8};
        for (int i = 0; i < 10; ++i) QCOMPARE(6 + tarvel::weekdayOfNewYear(2010 + i), table[i]);
    }

    void yearIndexKeepsEightBits() {
        QCOMPARE(int{defaultEdidDate(CalendarDate{2010 + 300, 1, 1}).yearIndex}, 300 % 256);
    }
};

QTEST_APPLESS_MAIN(EdidDefaultDateTest)
#include "settings_edid_date_test.moc"
