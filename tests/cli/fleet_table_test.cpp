// The fleet's live lines and its summary, as a terminal or a log receives them.
#include "cli/fleet_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "cli/fleet_display.h"
#include "cli/json_records.h"

namespace tarvel::cli {
namespace {

std::string written(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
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

// More displays than the terminal has lines: those running or failed are shown, the others
// counted on the last line.
TEST(FleetTable, TableLongerThanTheScreenCountsTheRest) {
    std::vector<DisplayView> views;
    for (int i = 1; i <= 30; ++i) {
        DisplayView v = running("COM" + std::to_string(i));
        v.started = i <= 25;
        v.finished = v.succeeded = i <= 20;
        views.push_back(v);
    }
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    LiveTable(out).draw(views);  // not a terminal: 24 rows, one kept free
    const auto lines = linesOf(written(out));
    std::fclose(out);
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
    DisplayView waiting;
    waiting.port = "COM7";
    waiting.result = kNotStarted;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    printSummary(out, {ok, failed, waiting});
    EXPECT_EQ(written(out),
              "PORT                 MODEL          RESULT       DURATION  CAUSE\n"
              "COM5 (/dev/ttyUSB0)  TVL-5500 LX    ok               0:52\n"
              "COM6                 -              FAILED           0:03  no answer to the power "
              "query\n"
              "    Display: nothing was sent: the display is as it was\n"
              "    Next step: check the cable\n"
              "COM7                 -              not started         -\n"
              "1 of 3 displays updated, 1 failed, 1 not started\n");
    std::fclose(out);
}

}  // namespace
}  // namespace tarvel::cli
