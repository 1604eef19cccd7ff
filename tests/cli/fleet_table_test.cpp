// The fleet's live lines and its summary, as a terminal or a log receives them.
#include "cli/fleet_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "cli/fleet_display.h"
#include "cli/json_records.h"

namespace tarvel::cli {
namespace {

// What printSummary writes for these displays, read back from the file it wrote to.
std::string summaryOf(const std::vector<DisplayView>& views, bool colour) {
    std::FILE* file = std::tmpfile();
    if (!file) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    printSummary(file, views, colour);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

DisplayView running(std::string port, std::string model = "TVL-5500 LX") {
    DisplayView v;
    v.port = std::move(port);
    v.model = std::move(model);
    v.phase = "Download firmware code...";
    v.percent = 42;
    v.bytesPerSecond = 4100;
    v.secondsLeft = 65;
    v.started = true;
    return v;
}

DisplayView notStarted(std::string port) {
    DisplayView v;
    v.port = std::move(port);
    v.result = kNotStarted;
    return v;
}

std::string liveLine(const DisplayView& view, std::size_t columns = 200) {
    return tableLines({view}, {columns, 24}, false).front();
}

TEST(FleetTable, LiveLineShowsEachColumnAndCutsWhatIsTooWide) {
    EXPECT_EQ(liveLine(running("COM5 (/dev/ttyUSB0)")),
              "COM5 (/dev/ttyUSB0)  TVL-5500 LX    Download firmware code...     42%    4.1 kB/s"
              "   1:05 left");
    DisplayView waiting;
    waiting.port = "COM7";
    waiting.phase = "waiting";
    EXPECT_EQ(liveLine(waiting), "COM7  -              waiting");
    EXPECT_EQ(liveLine(running("COM8", "TVL-5500 LX-EXTRA")).substr(0, 21),
              "COM8  TVL-5500 LX-~  ");
}

// Narrower terminals lose the rate first, then room in the phase, the model and the port,
// then the model; the percent and the time left stay. Lines stay a column short of the
// width, so that none wraps into a second row.
TEST(FleetTable, LiveLinesFitTheTerminal) {
    const DisplayView view = running("COM12 (/dev/serial/by-id/usb-FTDI_A1)");
    struct Case {
        std::size_t columns;
        bool rate, model;
    };
    for (const Case c : {Case{120, true, true}, Case{80, false, true}, Case{60, false, true},
                         Case{50, false, false}}) {
        const std::string line = liveLine(view, c.columns);
        EXPECT_LT(line.size(), c.columns) << line;
        EXPECT_EQ(line.find("kB/s") != std::string::npos, c.rate) << line;
        EXPECT_EQ(line.find("TVL-") != std::string::npos, c.model) << line;
        EXPECT_NE(line.find("42%"), std::string::npos) << line;
        EXPECT_NE(line.find("1:05 left"), std::string::npos) << line;
    }
}

// More displays than the terminal has rows: those running or failed are shown, the others
// counted on the last line, one row kept free.
TEST(FleetTable, TableLongerThanTheScreenCountsTheRest) {
    std::vector<DisplayView> views;
    for (int i = 1; i <= 30; ++i) {
        DisplayView v = running("COM" + std::to_string(i));
        v.started = i <= 25;
        v.finished = v.succeeded = i <= 20;
        views.push_back(v);
    }
    const auto lines = tableLines(views, {80, 24}, false);
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_NE(lines.front().find("COM21 "), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("... 8 more: 3 done, 5 waiting"), std::string::npos)
        << lines.back();
}

// A display that did not succeed gets its state and next step under its row; one never
// started counts neither as updated nor as failed.
TEST(FleetTable, SummaryGivesEachResultWithItsCauseAndTheTotals) {
    DisplayView ok = running("COM5 (/dev/ttyUSB0)");
    ok.finished = ok.succeeded = true;
    ok.seconds = 52.3;
    DisplayView failed = running("COM6");
    failed.model.clear();
    failed.finished = true;
    failed.seconds = 3;
    failed.cause = "no answer to the power query";
    failed.displayState = "nothing was sent: the display is as it was";
    failed.advice = "check the cable";
    EXPECT_EQ(summaryOf({ok, failed, notStarted("COM7")}, false),
              "PORT                 MODEL          RESULT       DURATION  CAUSE\n"
              "COM5 (/dev/ttyUSB0)  TVL-5500 LX    ok               0:52\n"
              "COM6                 -              FAILED           0:03  no answer to the power "
              "query\n"
              "    Display: nothing was sent: the display is as it was\n"
              "    Next step: check the cable\n"
              "COM7                 -              not started         -\n"
              "1 of 3 displays updated, 1 failed, 1 not started\n");
}

// In colour: ok green, FAILED red, a display not started and the rest of the row plain.
TEST(FleetTable, SummaryInColourMarksEachResult) {
    DisplayView ok = running("COM5");
    ok.finished = ok.succeeded = true;
    DisplayView failed = running("COM6");
    failed.finished = true;
    const auto lines = linesOf(summaryOf({ok, failed, notStarted("COM7")}, true));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NE(lines[1].find("\x1b[32mok "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\x1b[31mFAILED "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].find("\x1b["), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "\x1b[31m1 of 3 displays updated, 1 failed, 1 not started\x1b[0m");
}

}  // namespace
}  // namespace tarvel::cli
