// Writes the seed corpora: one folder per fuzz target under the given folder, each
// input built the way its target reads it, from the test fixtures and the samples.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/hex_text.h"
#include "tests/support/hex_fixtures.h"
#include "tests/support/image_fixtures.h"

namespace {
namespace fs = std::filesystem;
using namespace tarvel::test;

std::string readSample(const std::string& name) {
    std::ifstream in(std::string(TARVEL_SOURCE_DIR) + "/resources/samples/" + name,
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The fixtures pad to the large size with line ends; the load target pads by itself.
std::string unpadded(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The first and last lines of a sample, to keep a seed small.
std::string headAndTail(const std::string& text, std::size_t head, std::size_t tail) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (i < head || i + tail >= lines.size()) out += lines[i];
    return out;
}

class Corpus {
  public:
    Corpus(const fs::path& root, const std::string& target) : dir_(root / target) {
        fs::create_directories(dir_);
    }
    void add(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

  private:
    fs::path dir_;
};

// The load target's six option bytes: size range, filling, filler, spread, earlier kind.
std::string loadHeader(char sizeChoice, char filling = 0, char filler = '\n', int spread = 0) {
    return {sizeChoice, filling, filler, static_cast<char>(spread >> 8), static_cast<char>(spread),
            0};
}

void loadImageSeeds(const Corpus& c) {
    enum : char { AsIs, Edid, Large, SmallAboveEdid, Missing };
    c.add("tqr-sample", loadHeader(AsIs) + readSample("TQR_V012.hex"));
    c.add("vga-sample", loadHeader(AsIs) + readSample("TVL5500_VGA.ddc"));
    c.add("main-sample", loadHeader(Large) + headAndTail(readSample("TVL5500_V105.hex"), 40, 3));
    c.add("edid-dvi", loadHeader(Edid, 0, ' ', 900) + edidText(makeEdid(true, "M", "S")));
    c.add("edid-lower", loadHeader(Edid, 1, '\n', 7) + edidDump(false).substr(0, 900));
    MainFirmwareSpec lower;
    lower.lowerSignature = true;
    c.add("main-lower-signature", loadHeader(Large) + unpadded(mainFirmwareHex(lower)));
    MainFirmwareSpec upper;
    upper.upperVersionText = "V2.07";
    upper.startSegment = 0x80;
    c.add("main-upper-signature", loadHeader(Large, 1) + unpadded(mainFirmwareHex(upper)));
    MainFirmwareSpec noStart;
    noStart.withStartSegment = false;
    c.add("main-no-start", loadHeader(Large, 2) + unpadded(mainFirmwareHex(noStart)));
    c.add("sub-micro", loadHeader(AsIs) + subMicroHex(0xA5, 0x23));
    c.add("sub-micro-padded", loadHeader(SmallAboveEdid, 0, '\r', 300) + subMicroHex(0x11, 0x1A));
    c.add("mcu", loadHeader(AsIs) + mcuHex(0x05));
    c.add("missing", loadHeader(Missing) + hexEnd());
}

void hexBlockSeeds(const Corpus& c) {
    c.add("tqr-sample", readSample("TQR_V012.hex"));
    std::vector<std::uint8_t> two(4096 + 64);
    for (std::size_t i = 0; i < two.size(); ++i) two[i] = static_cast<std::uint8_t>(i * 13);
    c.add("two-blocks", hexImage(0x00600000, two) + hexEnd());
    c.add("upper-change", hexImage(0x0060FFC0, std::span(two).first(128)) + hexEnd());
    std::vector<std::uint8_t> sixteen(16, 0xAB);
    c.add("gap", hexData(0x1000, sixteen) + hexData(0x1020, sixteen) + hexEnd());
    c.add("below-base", hexData(0x1100, sixteen) + hexData(0x1000, sixteen) + hexEnd());
    c.add("ends-at-8000", hexData(0x7FF0, sixteen) + hexEnd());
    c.add("ends-at-8001", hexData(0x7FF1, sixteen) + hexEnd());
    c.add("no-end-record", hexData(0, sixteen));
    c.add("lower-case", hexRecord({0, 0, sixteen, false, true}) + hexEnd());
    c.add("bad-checksum", hexRecord({0, 0, sixteen, true}) + hexEnd());
    c.add("address-only", hexExtendedLinear(0x60) + hexStartSegment(0x60) + hexEnd());
}

std::string edidHeader(std::uint8_t year, std::uint8_t week, const std::string& serial) {
    return std::string{static_cast<char>(year), static_cast<char>(week),
                       static_cast<char>(serial.size())} +
           serial;
}

void edidSeeds(const Corpus& c) {
    auto vga = makeEdid(false, "VGA-1", "SN1", false);
    c.add("vga", edidHeader(3, 45, "SERIAL") + edidText(vga));
    c.add("dvi-extension", edidHeader(1, 2, "") + edidText(makeEdid(true, "DVI", "S", true)));
    c.add("sample", edidHeader(14, 1, "ABCDEFGHIJKLMNOPQRST") + readSample("TVL5500_VGA.ddc"));
    std::vector<std::uint8_t> shifted(8, 0x12);
    shifted.insert(shifted.end(), vga.begin(), vga.end());
    c.add("header-at-8", edidHeader(0, 1, "X") + edidText(shifted));
    c.add("0x-prefixed", edidHeader(2, 9, "P") + "0x" + tarvel::hexText(vga, " 0x") + " ");
}

void engineSeeds(const Corpus& c) {
    // Every answer the one a healthy display gives, for each kind and both tasks.
    const std::string healthy(4000, '\x03');
    for (char kind = 0; kind < 8; ++kind) {
        char update = static_cast<char>(kind << 1);
        c.add("update-kind" + std::to_string(kind), std::string{update, 0x10} + healthy);
        c.add("update-kind" + std::to_string(kind) + "-vcom-19200",
              std::string{update, 0x15} + healthy);
    }
    c.add("update-sub-micro-larger", std::string{static_cast<char>(0x10 | 2 << 1), 0x10} + healthy);
    // Discovery: the port opens, the loader check is not answered, the rest is healthy.
    c.add("discovery-fixed", std::string{1, 0x10, 3, 0} + healthy);
    c.add("discovery-search", std::string{1, 0x04, 7, 7, 3, 0} + healthy);
    c.add("discovery-loader", std::string{1, 0x10} + healthy);
    c.add("discovery-pow-only", std::string{1, 0x10, 3, 0, 0, 3} + healthy);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    fs::path root = argv[1];
    loadImageSeeds(Corpus(root, "load_image"));
    hexBlockSeeds(Corpus(root, "hex_blocks"));
    edidSeeds(Corpus(root, "edid_image"));
    engineSeeds(Corpus(root, "engine_answers"));
    return 0;
}
