#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/frames.h"
#include "link/observer.h"
#include "link/open_link.h"
#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/result_codes.h"
#include "link/update_downloads.h"
#include "link/update_failure.h"
#include "link/update_session.h"
#include "link/update_stop.h"
#include "link/update_worker.h"

namespace tarvel {

// What the update worker's sequences share during one run: the session, the downloads
// built from the checked image, the open port, the progress bar, the result code so far
// and the answer buffer; and the two endings every sequence takes.
class WorkerContext {
  public:
    static constexpr std::size_t kAnswerCapacity = 128;
    static constexpr int kBlockDownloadAttempts = 10;

    WorkerContext(UpdateSession& session, const UpdateDownloads& downloads, PortOpener& opener,
                  Clock& clock, EngineObserver& observer, UpdateStop& stop)
        : session(session),
          downloads(downloads),
          clock(clock),
          observer(observer),
          progress(observer),
          opener_(opener),
          stop_(stop) {}

    UpdateSession& session;
    const UpdateDownloads& downloads;
    Clock& clock;
    EngineObserver& observer;
    ProgressTracker progress;
    UpdateResult result = ResultUpdateFailed;

    bool vcom() const { return session.vcomMode; }
    // The kind the downloads were built for: the sequence follows what is sent.
    ImageKind kind() const { return downloads.kind; }

    // Opens the link in the given mode; false (no port, the failure noted) when it does not.
    bool openPort(std::uint8_t mode);
    void closePort() { port_.reset(); }
    // "URT" set 0, answer ignored; then, unless the configured rate is already 115200,
    // the reopen at 115200. False when the reopen fails (the port is then closed).
    bool requestUpdateMode(Millis pauseAfterRequest = Millis{0});
    // The pauses of the first open and of requestUpdateMode, for the session's settings.
    static Millis openingPauses(const UpdateSession& session, Millis pauseAfterRequest = Millis{0});

    void pause(Millis duration) { clock.sleep(duration); }
    // Just before the first frame that changes the display's flash: false when a stop
    // was requested first, and the sequence must end without sending it.
    bool beginFlashChange();
    void status(const char* text) { observer.onStatus(text); }
    void purge() { port_->purge(); }
    // True when every byte was handed to the port.
    bool write(std::span<const std::uint8_t> bytes) { return port_->write(bytes) == bytes.size(); }
    // Up to max bytes of answer; empty when the read failed.
    std::span<const std::uint8_t> read(std::size_t max);
    // Writes the frame and reads up to 3 bytes: true on ACK.
    bool sendExpectingAck(std::span<const std::uint8_t> frame);
    // One 134-byte block-download frame, up to ten attempts until ACK; the failure is
    // noted under the name, number and offset given.
    bool sendBlockDownload(std::span<const std::uint8_t> frame, const char* name,
                           std::size_t number, std::uint32_t offset);
    // The frame that has the display leave its loader once the new firmware is written and
    // checked. Its answer is not judged, but the line must carry it: false, the failure
    // noted, when its write did not go out whole or the port failed while its answer was
    // awaited, since the display then still waits in its loader.
    bool leaveLoader(std::span<const std::uint8_t> frame, std::size_t answerMax);
    void setReadTotalConstant(std::uint32_t milliseconds);
    void setTimeouts(const SerialTimeouts& timeouts);

    // Notes why the frame just sent failed, from the last read's outcome: a failed read,
    // silence, a NAK or another answer. number and address say which block it was.
    UpdateFailure& noteFailure(std::string frame, int attempts, std::size_t number = 0,
                               std::optional<std::uint32_t> address = std::nullopt);
    // What happened, for the observer; a stop request overrides the cause.
    UpdateFailure failure() const;

    // The endings, each returning the result to deliver. The failure ending tells the
    // Ethernet interface to return to normal operation and purges before the close; the
    // success ending only closes.
    UpdateResult failureEnding();
    UpdateResult successEnding();

  private:
    // The last read: whether it worked, what came, how long it could wait.
    struct LastRead {
        bool ok = true;
        std::vector<std::uint8_t> bytes;
        std::uint32_t limitMs = 0;
    };

    PortOpener& opener_;
    UpdateStop& stop_;
    std::unique_ptr<SerialPort> port_;
    std::array<std::uint8_t, kAnswerCapacity> answer_{};
    SerialTimeouts timeouts_{};
    LastRead lastRead_;
    UpdateFailure failure_;
    bool failureNoted_ = false;
    bool flashChanged_ = false;
    bool flashWritten_ = false;
    bool updateModeRequested_ = false;
};

UpdateResult runMainFirmwareSequence(WorkerContext& context);
UpdateResult runSubMicroSequence(WorkerContext& context);
UpdateResult runEdidSequence(WorkerContext& context);

// Each sequence's pauses when every frame is answered at once, by phase (see
// pauseSchedule); the first entry is what comes before the sequence's first status text.
PauseSchedule mainFirmwareSequencePauses(const UpdateSession& session,
                                         const UpdateDownloads& downloads);
PauseSchedule subMicroSequencePauses(const UpdateSession& session,
                                     const UpdateDownloads& downloads);
PauseSchedule edidSequencePauses(const UpdateSession& session);

}  // namespace tarvel
