#include "sim_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvel::bench {

SimChild::SimChild(const std::vector<std::string>& arguments, std::size_t count) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        std::string exe = TARVEL_SIM_EXECUTABLE;
        argv.push_back(exe.data());
        std::vector<std::string> copies = arguments;
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    char c;
    output_ = out[0];
    std::string line;
    while (ports_.size() < count && read(output_, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
        } else {
            ports_.push_back(line);
            line.clear();
        }
    }
}

SimChild::~SimChild() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    close(output_);
}

}  // namespace tarvel::bench
