#include "pages/engine_thread.h"

#include <system_error>

namespace tarvel::pages {

EngineThread::~EngineThread() {
    join();
}

void EngineThread::join() {
    if (thread_.joinable()) thread_.join();
}

bool EngineThread::start(std::function<void()> work) {
    if (thread_.joinable()) return false;
    try {
        thread_ = std::thread(std::move(work));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace tarvel::pages
