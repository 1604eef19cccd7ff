#include "cli/frame_narrator.h"

#include <vector>

#include "cli/transfer_progress.h"
#include "link/frames.h"

namespace tarvel::cli {
namespace {

std::string answerText(std::span<const std::uint8_t> answer) {
    if (isAck(answer)) return "answer: ACK";
    if (isNak(answer)) return "answer: NAK";
    return "answer: " + thousandsText(answer.size()) + (answer.size() == 1 ? " byte" : " bytes");
}

class NarratingPort final : public SerialPort {
  public:
    NarratingPort(std::unique_ptr<SerialPort> inner, const NarratingPortOpener::Say& say)
        : inner_(std::move(inner)), say_(say) {}
    bool setQueueSizes(std::size_t in, std::size_t out) override {
        return inner_->setQueueSizes(in, out);
    }
    bool setLine(std::uint32_t baud) override {
        const bool set = inner_->setLine(baud);
        say_("line at " + std::to_string(baud) + " baud");
        return set;
    }
    bool getTimeouts(SerialTimeouts& out) override { return inner_->getTimeouts(out); }
    bool setTimeouts(const SerialTimeouts& t) override { return inner_->setTimeouts(t); }
    bool purge() override { return inner_->purge(); }
    // A frame the same as the one before is a retry.
    std::size_t write(std::span<const std::uint8_t> bytes) override {
        const std::size_t n = inner_->write(bytes);
        const bool again = std::equal(bytes.begin(), bytes.end(), last_.begin(), last_.end());
        last_.assign(bytes.begin(), bytes.end());
        say_("sent " + frameName(bytes) +
             (again ? " again" : " (" + thousandsText(n) + (n == 1 ? " byte)" : " bytes)")));
        awaitingAnswer_ = true;
        return n;
    }
    // Only the first read after a frame tells of its answer; the polls of a flash write
    // that find nothing yet tell nothing.
    ReadResult read(std::span<std::uint8_t> buffer) override {
        ReadResult r = inner_->read(buffer);
        if (r.ok && r.count > 0)
            say_(answerText(buffer.first(r.count)));
        else if (awaitingAnswer_)
            say_(r.ok ? "no answer" : "the read failed");
        awaitingAnswer_ = false;
        return r;
    }

  private:
    std::unique_ptr<SerialPort> inner_;
    const NarratingPortOpener::Say& say_;
    std::vector<std::uint8_t> last_;
    bool awaitingAnswer_ = false;
};
}  // namespace

OpenResult NarratingPortOpener::open(const std::string& portName, Clock& clock) {
    OpenResult opened = inner_.open(portName, clock);
    if (!opened.port) {
        say_("cannot open " + label_(portName));
        return opened;
    }
    say_("opened " + label_(portName));
    opened.port = std::make_unique<NarratingPort>(std::move(opened.port), say_);
    return opened;
}

}  // namespace tarvel::cli
