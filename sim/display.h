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
    // Frames and noise heard since the last call. A run of noise, or a partial frame, is
    // handed out once the line has been quiet for the receive gap (or at once with
    // lineEnded, when the run stops).
    std::vector<HeardFrame> takeHeard(double nowMs, bool lineEnded = false);

    // The host closed its port: a frame it left unfinished is dropped.
    void hostLeft(double nowMs);

    // A hangup fault was hit: the line is to go away, and the display hears nothing more.
    bool hungUp() const { return hungUp_; }

    // The display's mains, not its standby: switched off it hears and answers nothing, and
    // answers not yet taken are lost. Switched on again it starts afresh, as it does at the
    // start of the run, and keeps what its flash memories hold.
    void switchMainsOff(double nowMs);
    void switchMainsOn(double nowMs);

    DisplayReport report(double nowMs) const;
    // The speed the display listens at now (for the line's timing).
    std::uint32_t listeningBaud() const;
    const Scenario& scenario() const { return scenario_; }

  private:
    enum class Mode { Normal, Loader, Dead };
    // Why a heard frame was not acted on; empty when it was.
    using Note = std::string;

    void onFrame(const ReceivedFrame& frame, double nowMs, std::uint32_t baud);
    Note checkIntegrity(const ReceivedFrame& frame, double nowMs);
    Note dispatch(const ReceivedFrame& frame, const std::string& name, double nowMs);
    void noteNoise(std::uint8_t byte, double nowMs, std::uint32_t baud, const char* note);
    void flushNoise();
    bool hears(std::uint32_t baud) const;
    void startUp(double nowMs);
    void losePower(double nowMs);

    // Control firmware (normal mode), in display_control.cpp.
    Note onControl(const ReceivedFrame& frame, double nowMs);
    bool understandsPowerCommand(const std::string& letters) const;
    Note onPowerQuery(const std::string& letters, double nowMs);
    Note onPowerSet(const std::string& letters, std::uint8_t value, double nowMs);
    Note onModelName(double nowMs);
    Note onUpdateRequest(std::uint8_t value, double nowMs);
    Bytes controlAnswer(const std::string& letters, std::uint8_t value,
                        std::uint8_t address = 0x01) const;

    // Loader and ISP code, in display_loader.cpp.
    Note onLoader(const ReceivedFrame& frame, const std::string& name, double nowMs);
    Note onIspCode(const ReceivedFrame& frame, double nowMs);
    Note onFlashCommand(const ReceivedFrame& frame, double nowMs);
    Note onFirmwareBlock(const ReceivedFrame& frame, double nowMs);
    Note onBlockDownload(const ReceivedFrame& frame, double nowMs);
    Note onWriteFlash(const ReceivedFrame& frame, double nowMs);
    void restartIntoNormal(double nowMs);

    // Faults and answers.
    unsigned positionOf(const std::string& name, const ReceivedFrame& frame) const;
    const FrameFault* takeFault(const std::string& name, unsigned position);
    void answer(Bytes bytes, std::string name, double nowMs, double extraDelayMs = 0);
    void ack(double nowMs, double extraDelayMs = 0) {
        answer(ackBytes(), "ACK", nowMs, extraDelayMs);
    }
    void nak(double nowMs) { answer(nakBytes(), "NAK", nowMs); }
    static Bytes ackBytes();
    static Bytes nakBytes();

    Scenario scenario_;
    std::vector<unsigned> faultHitsLeft_;      // per fault
    const FrameFault* activeFault_ = nullptr;  // applied to the answers being built
    FrameReceiver receiver_;

    Mode mode_ = Mode::Normal;
    bool mainsOff_ = false;
    bool powered_ = false;
    bool ispRunning_ = false;
    double deafUntilMs_ = 0;  // booting or restarting: hears nothing
    const char* deafReason_ = "";
    double busyUntilMs_ = 0;  // erasing or writing flash: hears, does not act
    double lastByteMs_ = 0;
    std::uint32_t lastBaud_ = 0;
    bool heardAnything_ = false;
    bool hungUp_ = false;

    FlashMemory flash_;
    Bytes subMicroCode_;
    Bytes edid_;
    unsigned ispRecordsSinceSync_ = 0;
    unsigned blocksSinceErase_ = 0;
    unsigned framesSinceStart_ = 0;  // for the scenario's power loss
    std::map<std::string, unsigned> actedOn_;

    DisplayReport counts_;  // counters and first-seen lists; report() adds the state
    std::vector<Answer> answers_;
    std::vector<HeardFrame> heard_;
    HeardFrame noise_;  // the run of noise being gathered
};

}  // namespace tarvel::sim
