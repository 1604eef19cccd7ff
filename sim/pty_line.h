#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sim/host_line.h"

namespace tarvel::sim {

// A raw pseudo-terminal: the host opens the slave, the display keeps the master. The
// master's terminal settings mirror the slave's, so the host's speed can be read there.
// While no host holds the slave open the master reports hang-up.
class PtyLine final : public HostLine {
  public:
    struct OpenResult {
        std::unique_ptr<PtyLine> line;
        std::string error;
    };
    // With linkPath, also makes a symlink there to the slave (replacing a stale symlink,
    // never another kind of file); it is removed again with the line.
    static OpenResult open(const std::optional<std::filesystem::path>& linkPath = {});
    ~PtyLine() override;

    const std::string& address() const override { return slavePath_; }
    int waitDescriptor() override;
    bool hostConnected() const override { return hostPresent(); }
    void readAvailable(std::vector<std::uint8_t>& out) override;
    std::uint32_t hostBaud() const override;
    void send(std::span<const std::uint8_t> bytes) override;
    void hangUp() override;

  private:
    PtyLine(int master, std::string slavePath)
        : master_(master), slavePath_(std::move(slavePath)) {}
    bool hostPresent() const;
    void removeLink();

    int master_ = -1;
    std::string slavePath_;
    std::optional<std::filesystem::path> linkPath_;
};

}  // namespace tarvel::sim
