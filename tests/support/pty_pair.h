#pragma once
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvel::test {

// A real pseudo-terminal for serial-port tests. The host side (the code under test)
// opens slavePath() like any serial device; the test plays the display on the master.
// The pair also keeps the slave open itself, so the line stays up between the host's
// opens and the test can see what the host set (speed) and what is waiting for it.
class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }

    // Bytes for the host, as the display would send them.
    void send(std::span<const std::uint8_t> bytes);
    void send(std::initializer_list<std::uint8_t> bytes);
    // What the host wrote: reads until max bytes came or nothing came for quiet.
    std::vector<std::uint8_t> received(
        std::size_t max, std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
    // Waits until bytes sent to the host are in its input queue; false after the limit.
    bool hostInputReady(std::chrono::milliseconds limit = std::chrono::milliseconds(1000)) const;
    // Waits until the host has written bytes that the test has not read yet; false after
    // the limit.
    bool hostOutputReady(std::chrono::milliseconds limit = std::chrono::milliseconds(1000)) const;

    // The output speed the host set, in baud (0 when unknown).
    std::uint32_t hostBaudRate() const;
    // Sets the line to a known speed, so a test can see whether the host changed it.
    void setHostBaudRate(std::uint32_t baud);

    // The host side's line settings, read and set through the pair's own slave descriptor.
    termios hostSettings() const;
    void setHostSettings(const termios& settings);

    // Raw mode for the host's side, for tests that put bytes on the line before the host
    // opens it (in the default cooked mode they would wait for a line end).
    void makeHostRaw();

    // The display goes away: the host's next read sees a hang-up.
    void closeMaster();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace tarvel::test
