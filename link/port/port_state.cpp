#include "link/port/port_state.h"

namespace tarvel {

HostFiles HostFiles::under(const std::filesystem::path& root) {
    HostFiles files;
    files.consoleRoot = root;
    files.lockDir = root / "var/lock";
    return files;
}

std::string describeHolder(const PortHolder& holder) {
    const std::string pid = "pid " + std::to_string(holder.pid);
    if (holder.program.empty()) return "in use by another program (" + pid + ")";
    return "in use by " + holder.program + " (" + pid + ")";
}

}  // namespace tarvel
