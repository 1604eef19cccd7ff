#include "cli/station_serials.h"

#include <fcntl.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/json_records.h"

namespace tarvel::cli {
namespace {

// The pattern's text outside its field, with {{ and }} as single braces; the field's
// spec (between ':' and '}') in spec. False unless there is exactly one field.
bool splitPattern(const std::string& pattern, std::string& prefix, std::string& suffix,
                  std::string& spec) {
    int fields = 0;
    std::string* out = &prefix;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            *out += c;
            ++i;
        } else if (c == '{') {
            const std::size_t close = pattern.find('}', i);
            if (close == std::string::npos) return false;
            const std::string inside = pattern.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside[0] != ':') return false;
            spec = inside.empty() ? "" : inside.substr(1);
            ++fields;
            out = &suffix;
            i = close;
        } else if (c == '}') {
            return false;
        } else {
            *out += c;
        }
    }
    return fields == 1;
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

#ifndef _WIN32
// Flushes a file or folder to the disk; false when it could not be.
bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
#endif
}  // namespace

SerialPlan SerialPlan::fromPattern(const std::string& pattern, std::uint64_t first,
                                   std::string& error) {
    SerialPlan plan;
    std::string spec;
    if (!splitPattern(pattern, plan.prefix_, plan.suffix_, spec)) {
        error =
            "--serial-pattern needs exactly one number field, {} or {:06} (got " + pattern + ")";
        return plan;
    }
    if (!spec.empty() && !allDigits(spec)) {
        error =
            "--serial-pattern: the field takes a width, {:6}, or a zero-padded width, {:06} "
            "(got {:" +
            spec + "})";
        return plan;
    }
    plan.zeroPad_ = spec.size() > 1 && spec[0] == '0';
    plan.width_ = spec.empty() ? 0 : std::stoi(spec);
    plan.first_ = first;
    plan.source_ = "pattern " + pattern;
    return plan;
}

SerialPlan SerialPlan::fromFile(const std::string& file, std::uint64_t first, std::string& error) {
    SerialPlan plan;
    plan.first_ = first;
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the serials file " + file;
        return plan;
    }
    std::set<std::string> seen;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!seen.insert(line).second) {
            error = file + ": the serial " + line + " is listed twice";
            return plan;
        }
        plan.list_.push_back(line);
    }
    if (plan.list_.empty()) error = file + ": no serials in it";
    plan.source_ = "file " + std::filesystem::absolute(file).lexically_normal().string();
    return plan;
}

std::optional<std::string> SerialPlan::serialAt(std::uint64_t index) const {
    if (!source_.starts_with("pattern")) {
        if (index >= list_.size()) return std::nullopt;
        return list_[index];
    }
    std::string number = std::to_string(index);
    if (number.size() < static_cast<std::size_t>(width_))
        number.insert(0, static_cast<std::size_t>(width_) - number.size(), zeroPad_ ? '0' : ' ');
    return prefix_ + number + suffix_;
}

std::optional<std::uint64_t> SerialPlan::indexOf(const std::string& serial) const {
    if (!source_.starts_with("pattern")) {
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_[i] == serial) return i;
        return std::nullopt;
    }
    if (serial.size() < prefix_.size() + suffix_.size() || !serial.starts_with(prefix_) ||
        !serial.ends_with(suffix_))
        return std::nullopt;
    std::string number =
        serial.substr(prefix_.size(), serial.size() - prefix_.size() - suffix_.size());
    const std::size_t start = number.find_first_not_of(' ');
    if (start == std::string::npos || !allDigits(number.substr(start)) || number.size() > 19)
        return std::nullopt;
    const std::uint64_t index = std::stoull(number.substr(start));
    if (serialAt(index) != serial) return std::nullopt;
    return index;
}

std::string SerialPlan::describe() const {
    return source_;
}

std::optional<std::uint64_t> SerialJournal::read(const SerialPlan& plan, std::string& error) const {
    std::ifstream in(file_);
    if (!in) return std::nullopt;
    std::string planLine, nextLine;
    std::getline(in, planLine);
    std::getline(in, nextLine);
    if (!nextLine.starts_with("next ") || !allDigits(nextLine.substr(5))) {
        error = "the serial journal " + file_ + " is not one (its second line is not next N)";
        return std::nullopt;
    }
    if (planLine != "plan " + plan.describe()) {
        error = "the serial journal " + file_ + " belongs to another serial plan (" +
                planLine.substr(std::min<std::size_t>(5, planLine.size())) +
                "); use the same --serial-pattern or --serials, or another --log";
        return std::nullopt;
    }
    return std::stoull(nextLine.substr(5));
}

bool SerialJournal::write(const SerialPlan& plan, std::uint64_t next, std::string& error) const {
    const std::string fresh = file_ + ".new";
    const std::string text = "plan " + plan.describe() + "\nnext " + std::to_string(next) + "\n";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "cannot write " + fresh;
            return false;
        }
    }
#ifndef _WIN32
    if (!syncPath(fresh, O_WRONLY)) {
        error = "cannot flush " + fresh + " to the disk: " + std::strerror(errno);
        return false;
    }
#endif
    std::error_code failed;
    std::filesystem::rename(fresh, file_, failed);
    if (failed) {
        error = "cannot rename " + fresh + " over " + file_ + ": " + failed.message();
        return false;
    }
#ifndef _WIN32
    std::string folder = std::filesystem::path(file_).parent_path().string();
    if (folder.empty()) folder = ".";
    if (!syncPath(folder, O_RDONLY | O_DIRECTORY)) {
        error = "cannot flush the folder " + folder + " to the disk: " + std::strerror(errno);
        return false;
    }
#endif
    return true;
}

std::string journalFileFor(const std::string& logFile) {
    return logFile + ".serials";
}

std::vector<std::string> serialsInLog(const std::string& logFile) {
    std::vector<std::string> serials;
    std::ifstream in(logFile);
    for (std::string line; std::getline(in, line);) {
        const Json record = Json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object()) continue;  // a line cut by a crash
        const auto edid = record.find("edid");
        if (edid == record.end() || !edid->is_object() || !edid->contains("serial")) continue;
        if ((*edid)["serial"].is_string()) serials.push_back((*edid)["serial"]);
    }
    return serials;
}

SerialStart serialStart(const SerialPlan& plan, const SerialJournal& journal,
                        const std::string& logFile, bool firstGiven) {
    SerialStart start;
    const std::optional<std::uint64_t> kept = journal.read(plan, start.error);
    if (!start.error.empty()) return start;
    start.next = kept ? *kept : plan.first();
    if (kept && firstGiven && plan.first() > *kept) start.next = plan.first();
    std::optional<std::uint64_t> highest;
    std::string highestSerial;
    for (const std::string& serial : serialsInLog(logFile))
        if (auto index = plan.indexOf(serial); index && (!highest || *index > *highest)) {
            highest = index;
            highestSerial = serial;
        }
    if (highest && *highest >= start.next) {
        const std::string given = plan.serialAt(start.next).value_or("?");
        start.error =
            "the log " + logFile + " shows the serial " + highestSerial +
            " as used, but the journal " + journal.file() + " would hand out " + given +
            " next; nothing was sent. To go on after the last serial used, start with "
            "--first " +
            std::to_string(*highest + 1) +
            (plan.describe().starts_with("file") ? " (the line after it, counting from 0)" : "") +
            ", or restore the journal that belongs to this log";
        start.next = 0;
    }
    return start;
}

}  // namespace tarvel::cli
