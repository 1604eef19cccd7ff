// Every command's --json output and every --log line, on success and on each kind of
// failure, checked against the schema file the documentation ships
// (docs/tarvel-flash.schema.json) by Debian's python3-jsonschema: one object per line,
// the same keys and types everywhere.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

const std::string kSamples = TARVEL_SOURCE_DIR "/resources/samples/";
const std::string kSchema = TARVEL_SOURCE_DIR "/docs/tarvel-flash.schema.json";
const std::string kValidator = TARVEL_SOURCE_DIR "/tests/support/validate_json_lines.py";
constexpr const char* kScale = "0.05";

bool hasValidator() {
    return std::system("/usr/bin/python3 -c 'import jsonschema' 2>/dev/null") == 0;
}

struct JsonCase {
    const char* name;
    std::vector<std::string> arguments;  // after the tool's name; @N is display N's port
    int exitStatus;
    std::size_t lines;  // JSON lines on standard output
};

class JsonSchema : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!hasValidator()) GTEST_SKIP() << "python3-jsonschema is not installed";
        const nlohmann::json good{{"start", "on"}, {"modelName", "TVL-5500"}};
        nlohmann::json other = good, lost = good;
        other["modelName"] = "OTHER-1";
        lost["powerLossAfterFrames"] = 26;
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--count", "4", "--time-scale", kScale, "--scenario",
            dir.write("good.json", good.dump()).string(), "--scenario",
            "3=" + dir.write("other.json", other.dump()).string(), "--scenario",
            "4=" + dir.write("lost.json", lost.dump()).string()});
        ASSERT_TRUE(sim->started()) << sim->startError();
    }

    std::vector<std::string> resolved(const std::vector<std::string>& arguments) const {
        std::vector<std::string> out;
        for (const std::string& a : arguments) {
            if (a.size() == 2 && a[0] == '@')
                out.push_back(sim->portPaths()[static_cast<std::size_t>(a[1] - '1')]);
            else if (a == "@absent")
                out.push_back((dir.path() / "absent").string());
            else if (a == "@log")
                out.push_back(log().string());
            else if (a == "@settings")
                out.push_back(portMapOnly(dir, {{4, sim->portPaths()[0]}}).string());
            else if (a == "@nothing")
                out.push_back(portMapOnly(dir, {}).string());
            else
                out.push_back(a);
        }
        return out;
    }
    std::filesystem::path log() const { return dir.path() / "updates.jsonl"; }

    TempDir dir;
    std::unique_ptr<SimProcess> sim;
};

TEST_F(JsonSchema, EveryCommandsOutputAndTheLogFollowTheSchema) {
    const std::string main = kSamples + "TVL5500_V105.hex";
    const std::string edid = kSamples + "TVL5500_VGA.ddc";
    const std::string subMicro = kSamples + "TQR_V012.hex";
    const std::string bad = dir.write("bad.hex", ":10000000ZZ\r\n").string();
    const std::vector<JsonCase> cases = {
        {"info", {"info", main, "--json"}, 0, 1},
        {"info of a bad image", {"info", bad, "--json"}, 1, 1},
        {"plan", {"plan", main, "--json"}, 0, 1},
        {"plan of an EDID", {"plan", edid, "--json", "--serial", "SN0001"}, 0, 1},
        {"plan of a sub-micro image", {"plan", subMicro, "--json"}, 0, 1},
        {"plan of a bad image", {"plan", bad, "--json"}, 1, 1},
        {"plan --frames unwritable", {"plan", main, "--json", "--frames", "/nonexistent/f"}, 2, 1},
        {"ports", {"ports", "--json", "--settings", "@settings"}, 0, 1},
        {"discover", {"discover", "-p", "@1", "--json"}, 0, 1},
        {"discover without a display", {"discover", "-p", "@absent", "--json"}, 3, 1},
        {"discover on several ports", {"discover", "-p", "@1", "-p", "@absent", "--json"}, 0, 1},
        {"update", {"update", main, "-p", "@1", "--json", "--log", "@log"}, 0, 1},
        {"update of an EDID",
         {"update", edid, "-p", "@2", "--json", "--serial", "SN0002", "--log", "@log"},
         0,
         1},
        {"update of a sub-micro image",
         {"update", subMicro, "-p", "@1", "--json", "--log", "@log"},
         0,
         1},
        {"update refused", {"update", main, "-p", "@3", "--json", "--log", "@log"}, 4, 1},
        {"update --ignore-model",
         {"update", main, "-p", "@3", "--json", "--ignore-model", "--log", "@log"},
         0,
         1},
        {"update failing", {"update", main, "-p", "@4", "--json", "--log", "@log"}, 5, 1},
        {"update without a display",
         {"update", main, "-p", "@absent", "--json", "--log", "@log"},
         3,
         1},
        {"update of several",
         {"update", main, "-p", "@1", "-p", "@3", "-j", "1", "--json", "--log", "@log"},
         8,
         3},
        {"update --all", {"update", main, "--all", "--settings", "@settings", "--json"}, 0, 2},
        {"update --all without a display",
         {"update", main, "--all", "--settings", "@nothing", "--json"},
         3,
         1},
        {"update of a bad image on several ports",
         {"update", bad, "-p", "@1", "-p", "@2", "--json"},
         1,
         1},
        {"usage error", {"update", main, "-p", "@1", "-p", "@2", "--jobs", "0", "--json"}, 2, 1},
    };
    std::vector<std::string> files;
    for (const JsonCase& c : cases) {
        std::vector<std::string> arguments = resolved(c.arguments);
        if (c.arguments.front() == "discover" || c.arguments.front() == "update")
            arguments.insert(arguments.end(), {"--time-scale", kScale});
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), c.lines)
            << c.name << ": " << run.out;
        const auto file =
            dir.write(std::string("out-") + std::to_string(files.size()) + ".jsonl", run.out);
        files.push_back(file.string());
    }
    files.push_back(log().string());
    std::vector<std::string> validate{"/usr/bin/python3", kValidator, kSchema};
    validate.insert(validate.end(), files.begin(), files.end());
    const ToolRun checked = runProgram(validate);
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    // One log line per display that was reached or searched for.
    const std::string lines = readWhole(log());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 9) << lines;
}

}  // namespace
}  // namespace tarvel::test
