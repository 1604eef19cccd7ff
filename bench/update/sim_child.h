#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvel::bench {

// The simulator as a child process; its first output line names the port to open.
class SimChild {
  public:
    explicit SimChild(const std::vector<std::string>& arguments);
    ~SimChild();
    SimChild(const SimChild&) = delete;
    SimChild& operator=(const SimChild&) = delete;

    const std::string& port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int output_ = -1;  // kept open, so the simulator can go on writing
    std::string port_;
};

}  // namespace tarvel::bench
