#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace tarvel::bench {

// The simulator as a child process; its first output lines name the ports to open, one
// per display (count of them, for --count).
class SimChild {
  public:
    explicit SimChild(const std::vector<std::string>& arguments, std::size_t count = 1);
    ~SimChild();
    SimChild(const SimChild&) = delete;
    SimChild& operator=(const SimChild&) = delete;

    const std::string& port() const { return ports_.empty() ? none_ : ports_.front(); }
    const std::vector<std::string>& ports() const { return ports_; }

  private:
    pid_t pid_ = -1;
    int output_ = -1;  // kept open, so the simulator can go on writing
    std::vector<std::string> ports_;
    std::string none_;
};

}  // namespace tarvel::bench
