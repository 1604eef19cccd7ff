#pragma once
#include <functional>
#include <thread>

namespace tarvel::pages {

// One run of an engine routine on a thread of its own. The object waits for the thread
// when it is destroyed, so whatever the routine uses must outlive it.
class EngineThread {
  public:
    EngineThread() = default;
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // False when the system could not start a thread; work is not run then.
    bool start(std::function<void()> work);
    bool started() const { return thread_.joinable(); }
    // Waits for the routine to end.
    void join();

  private:
    std::thread thread_;
};

}  // namespace tarvel::pages
