#include "sim/simulated_display.h"

#include "sim/pty_line.h"
#include "sim/tcp_line.h"

namespace tarvel::sim {

SimulatedDisplay::StartResult SimulatedDisplay::start(SimOptions options) {
    std::unique_ptr<SimulatedDisplay> sim(new SimulatedDisplay());
    if (options.tcpPort) {
        auto opened = TcpLine::open(*options.tcpPort);
        if (!opened.line) return {nullptr, opened.error};
        sim->line_ = std::move(opened.line);
    } else {
        auto opened = PtyLine::open(options.linkPath);
        if (!opened.line) return {nullptr, opened.error};
        sim->line_ = std::move(opened.line);
    }
    sim->clock_ = std::make_unique<SystemClock>();
    sim->runner_ = std::make_unique<LineRunner>(std::move(options.scenario), *sim->line_,
                                                std::move(options.run), *sim->clock_);
    sim->thread_ = std::thread([runner = sim->runner_.get()] { runner->run(); });
    return {std::move(sim), {}};
}

SimulatedDisplay::~SimulatedDisplay() {
    stop();
}

const std::string& SimulatedDisplay::portPath() const {
    return line_->address();
}

void SimulatedDisplay::stop() {
    if (!thread_.joinable()) return;
    runner_->stop();
    thread_.join();
}

void SimulatedDisplay::switchMains(bool on) {
    runner_->switchMains(on);
}

DisplayReport SimulatedDisplay::report() const {
    return runner_->report();
}

std::vector<TranscriptEntry> SimulatedDisplay::transcript() const {
    return runner_->transcript();
}

}  // namespace tarvel::sim
