#include "sim/scenario.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace tarvel::sim {
namespace {

using nlohmann::json;

template <typename Enum>
Enum pick(const json& value, const std::map<std::string, Enum>& names, const char* key) {
    auto it = names.find(value.get<std::string>());
    if (it != names.end()) return it->second;
    std::string allowed;
    for (const auto& [name, unused] : names) allowed += (allowed.empty() ? "" : ", ") + name;
    throw std::invalid_argument(std::string(key) + " must be one of " + allowed);
}

void rejectUnknownKeys(const json& object, const std::set<std::string>& known, const char* where) {
    if (!object.is_object()) throw std::invalid_argument(std::string(where) + " must be an object");
    for (const auto& [key, unused] : object.items())
        if (!known.contains(key))
            throw std::invalid_argument("unknown key \"" + key + "\" in " + where);
}

Bytes hexBytes(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == ',') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("bytes must be hexadecimal: \"" + text + "\"");
        digits += c;
    }
    if (digits.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits: " + text);
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

FrameFault parseFault(const json& j) {
    rejectUnknownKeys(j, {"frame", "action", "index", "times", "byte", "xor", "bytes"}, "a fault");
    static const std::map<std::string, FaultAction> actions{{"ignore", FaultAction::Ignore},
                                                            {"nak", FaultAction::Nak},
                                                            {"corrupt", FaultAction::Corrupt},
                                                            {"garbage", FaultAction::Garbage},
                                                            {"hangup", FaultAction::Hangup}};
    FrameFault f;
    f.frame = j.at("frame").get<std::string>();
    f.action = pick(j.at("action"), actions, "action");
    if (j.contains("index")) f.index = j["index"].get<unsigned>();
    if (j.contains("times")) f.times = j["times"].get<unsigned>();
    if (j.contains("byte")) f.byte = j["byte"].get<std::size_t>();
    if (j.contains("xor")) f.xorMask = j["xor"].get<std::uint8_t>();
    if (j.contains("bytes")) f.garbage = hexBytes(j["bytes"].get<std::string>());
    if (f.action == FaultAction::Garbage && f.garbage.empty())
        throw std::invalid_argument("a garbage fault needs \"bytes\"");
    return f;
}

void readTimes(const json& j, Scenario& s) {
    const std::pair<const char*, double*> times[] = {
        {"answerDelayMs", &s.answerDelayMs}, {"bootMs", &s.bootMs},
        {"restartMs", &s.restartMs},         {"eraseMs", &s.eraseMs},
        {"flashWriteMs", &s.flashWriteMs},   {"blockWriteMs", &s.blockWriteMs},
        {"receiveGapMs", &s.receiveGapMs}};
    for (const auto& [key, field] : times) {
        if (!j.contains(key)) continue;
        *field = j[key].get<double>();
        if (*field < 0) throw std::invalid_argument(std::string(key) + " must not be negative");
    }
}

Scenario fromJson(const json& j) {
    rejectUnknownKeys(
        j,
        {"start", "modelName", "serial", "answersModelName", "powerQuery", "address", "faults",
         "powerLossAfterFrames", "answerDelayMs", "bootMs", "restartMs", "eraseMs", "flashWriteMs",
         "blockWriteMs", "receiveGapMs", "controlBaud", "loaderBaud", "anySpeed"},
        "the scenario");
    static const std::map<std::string, StartState> starts{{"off", StartState::PoweredOff},
                                                          {"on", StartState::PoweredOn},
                                                          {"loader", StartState::Loader}};
    static const std::map<std::string, PowerQueryStyle> styles{{"both", PowerQueryStyle::Both},
                                                               {"rpo", PowerQueryStyle::RpoOnly},
                                                               {"pow", PowerQueryStyle::PowOnly}};
    Scenario s;
    if (j.contains("start")) s.start = pick(j["start"], starts, "start");
    if (j.contains("modelName")) s.modelName = j["modelName"].get<std::string>();
    if (j.contains("serial")) s.serial = j["serial"].get<std::string>();
    if (j.contains("answersModelName")) s.answersModelName = j["answersModelName"].get<bool>();
    if (j.contains("powerQuery")) s.powerQuery = pick(j["powerQuery"], styles, "powerQuery");
    if (j.contains("address")) s.address = j["address"].get<std::uint8_t>();
    if (j.contains("faults"))
        for (const json& f : j["faults"]) s.faults.push_back(parseFault(f));
    if (j.contains("powerLossAfterFrames"))
        s.powerLossAfterFrames = j["powerLossAfterFrames"].get<unsigned>();
    readTimes(j, s);
    if (j.contains("controlBaud")) s.controlBaud = j["controlBaud"].get<std::uint32_t>();
    if (j.contains("loaderBaud")) s.loaderBaud = j["loaderBaud"].get<std::uint32_t>();
    if (j.contains("anySpeed")) s.anySpeed = j["anySpeed"].get<bool>();
    return s;
}

}  // namespace

ScenarioResult parseScenario(std::string_view jsonText) {
    try {
        return {fromJson(json::parse(jsonText)), {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

ScenarioResult loadScenario(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {std::nullopt, "cannot read " + file.string()};
    std::ostringstream text;
    text << in.rdbuf();
    ScenarioResult result = parseScenario(text.str());
    if (!result.scenario) result.error = file.string() + ": " + result.error;
    return result;
}

}  // namespace tarvel::sim
