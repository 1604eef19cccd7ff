#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::cli {

// The EDID serials a station hands out, in order: a pattern with one number field
// ("TV{:06}" from --first on) or the lines of a --serials file. Index n is the n-th serial:
// the number itself for a pattern, the line (from 0) for a file.
class SerialPlan {
  public:
    // An empty error when the pattern has exactly one field {} or {:N} or {:0N}
    // ({{ and }} stand for braces).
    static SerialPlan fromPattern(const std::string& pattern, std::uint64_t first,
                                  std::string& error);
    static SerialPlan fromFile(const std::string& file, std::uint64_t first, std::string& error);

    std::uint64_t first() const { return first_; }
    // None past the end of a file's list.
    std::optional<std::string> serialAt(std::uint64_t index) const;
    // The index that gives this serial, if any does.
    std::optional<std::uint64_t> indexOf(const std::string& serial) const;
    // What the journal records, so that a journal of another plan is not taken for this one.
    std::string describe() const;

  private:
    std::string prefix_, suffix_;
    int width_ = 0;
    bool zeroPad_ = false;
    std::uint64_t first_ = 0;
    std::vector<std::string> list_;  // a --serials file
    std::string source_;
};

// The next serial's index, kept in a file beside the log. written before an EDID frame
// leaves: a new file, flushed to disk, renamed over the old one, the folder flushed, so
// that a crash at any point leaves either the old or the new index, never a reused one.
class SerialJournal {
  public:
    explicit SerialJournal(std::string file) : file_(std::move(file)) {}
    const std::string& file() const { return file_; }
    // The index the journal holds; none when there is no journal yet. error when it is
    // unreadable or belongs to another plan.
    std::optional<std::uint64_t> read(const SerialPlan& plan, std::string& error) const;
    // Stores next; false (with the reason) when it did not reach the disk.
    bool write(const SerialPlan& plan, std::uint64_t next, std::string& error) const;

  private:
    std::string file_;
};

// The journal's file for a log: LOG.serials.
std::string journalFileFor(const std::string& logFile);

// The serial of every EDID record in the log (its JSON lines), in order.
std::vector<std::string> serialsInLog(const std::string& logFile);

// Where a station starts: the journal's index, or the plan's first when there is none,
// or the plan's first when it is higher (an index is never lowered). An error for people
// when the log shows a serial that this start would hand out again, saying how to resolve it.
struct SerialStart {
    std::uint64_t next = 0;
    std::string error;
};
SerialStart serialStart(const SerialPlan& plan, const SerialJournal& journal,
                        const std::string& logFile, bool firstGiven);

}  // namespace tarvel::cli
