#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "sim/display_report.h"
#include "sim/flash_memory.h"
#include "sim/frame_receiver.h"
#include "sim/scenario.h"

namespace tarvel::sim {

// Something the display sends, due at a time of the display's clock (milliseconds).
struct Answer {
    double dueMs = 0;
    Bytes bytes;
    std::string name;  // "ACK", "NAK", "RPO answer", ...
};

// A frame as the display heard it, or a run of bytes it could not use ("noise").
struct HeardFrame {
    double timeMs = 0;
    Bytes bytes;
    std::uint32_t baud = 0;  // host speed, 0 when the line does not tell
    std::string name;
    std::string note;  // why it was not acted on: "wrong speed", "busy", "unexpected", ...
};

// The simulated display as a pure state machine: bytes in, answers out, no I/O and no
// clock of its own. Times are the display's milliseconds, supplied by the caller.
class Display {
public:
    explicit Display(Scenario scenario);

    // One byte complete on the line at nowMs, sent at the host's speed (0: unknown, as on
    // a network port, and then always understood).
    void receive(std::uint8_t byte, double nowMs, std::uint32_t hostBaud);
    void receive(std::span<const std::uint8_t> bytes, double nowMs, std::uint32_t hostBaud);

    // Answers in due order since the last call; the caller sends each when it is due.
    std::vector<Answer> takeAnswers();
    // Frames and noise heard since the last call.
    std::vector<HeardFrame> takeHeard();

    DisplayReport report(double nowMs) const;
    // The speed the display listens at now (for the line's timing).
    std::uint32_t listeningBaud(double nowMs) const;
    const Scenario& scenario() const { return scenario_; }

private:
    enum class Mode { Normal, Loader, Dead };

    void settle(double nowMs);
    void onFrame(const ReceivedFrame& frame, double nowMs, std::uint32_t baud);
    void noteNoise(std::uint8_t byte, double nowMs, std::uint32_t baud, const char* note);
    void flushNoise();
    bool hears(std::uint32_t baud, double nowMs) const;
    std::string busyReason(double nowMs) const;

    // Control firmware (normal mode).
    void onControl(const ReceivedFrame& frame, const std::string& name, double nowMs);
    void switchOn(double nowMs);
    // Loader and ISP code.
    void onLoader(const ReceivedFrame& frame, const std::string& name, double nowMs);
    void onFirmwareBlock(const ReceivedFrame& frame, double nowMs);
    void onBlockDownload(const ReceivedFrame& frame, double nowMs);
    void onWriteFlash(const ReceivedFrame& frame, double nowMs);
    void restartIntoNormal(double nowMs);

    // Faults and answers.
    unsigned positionOf(const std::string& name, const ReceivedFrame& frame) const;
    const FrameFault* takeFault(const std::string& name, unsigned position);
    void answer(Bytes bytes, std::string name, double nowMs, double extraDelayMs = 0);
    void ack(double nowMs, double extraDelayMs = 0) ;
    void nak(double nowMs);
    void silent(HeardFrame& heard, const char* note);

    Scenario scenario_;
    std::vector<unsigned> faultHitsLeft_;  // per fault, UINT_MAX = unlimited
    const FrameFault* activeFault_ = nullptr;  // applied to the answer being built
    FrameReceiver receiver_;

    Mode mode_ = Mode::Normal;
    bool powered_ = false;
    bool ispRunning_ = false;
    double deafUntilMs_ = 0;  // booting or restarting
    double busyUntilMs_ = 0;  // erasing or writing flash
    double lastByteMs_ = -1e18;

    FlashMemory flash_;
    Bytes subMicroCode_;
    Bytes edid_;
    unsigned ispRecordsSinceSync_ = 0;
    unsigned blocksSinceErase_ = 0;
    std::map<std::string, unsigned> actedOn_;

    DisplayReport counts_;  // counters and first-seen lists; the rest is filled by report()
    std::vector<Answer> answers_;
    std::vector<HeardFrame> heard_;
    HeardFrame noise_;  // the noise run being gathered
    std::uint32_t noiseBaud_ = 0;
};

}  // namespace tarvel::sim
