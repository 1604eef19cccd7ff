#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "cli/fleet_display.h"

namespace tarvel::cli {

// One display's live line: port and device, model, phase, percent, rate, time left.
std::string liveLine(const DisplayView& view);

// The live lines on a terminal, redrawn in place: each draw moves back up over the
// lines drawn before.
class LiveTable {
  public:
    explicit LiveTable(std::FILE* out);
    void draw(const std::vector<DisplayView>& views);

  private:
    std::FILE* out_;
    std::size_t drawn_ = 0;
};

// After the run: port, model, result, duration, and the cause for each failure.
void printSummary(std::FILE* out, const std::vector<DisplayView>& views);

}  // namespace tarvel::cli
