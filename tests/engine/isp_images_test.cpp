#include "link/isp_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "link/checksum.h"

namespace tarvel {
namespace {

struct IspRules {
    std::string name;
    std::span<const std::uint8_t> image;
    std::size_t size;
    std::map<std::size_t, int> lengthCounts;  // record length -> how many records
    std::uint8_t command;
    std::size_t addressBytes;
    std::uint32_t firstAddress;
    std::uint32_t lastAddress;
    std::uint32_t step;  // 0: addresses only rise
};

std::vector<IspRules> ispImages() {
    return {
        {"IspImageA",
         IspImageA(),
         5442,
         {{255, 20}, {227, 1}, {71, 1}, {16, 1}, {14, 1}, {7, 2}},
         0x13,
         2,
         0x0500,
         0x1910,
         0},
        {"IspImageB", IspImageB(), 3001, {{255, 11}, {196, 1}}, 0x53, 4, 0x0500, 0x0FA8, 248},
    };
}

struct Record {
    std::span<const std::uint8_t> bytes;
    std::uint32_t address;
};

// Splits an image at its length bytes; fails the test if the records do not tile it.
std::vector<Record> recordsOf(const IspRules& rules) {
    std::vector<Record> records;
    std::size_t offset = 0;
    while (offset < rules.image.size()) {
        const std::size_t length = rules.image[offset];
        EXPECT_GE(length, rules.addressBytes + 3) << rules.name << " at " << offset;
        if (length < rules.addressBytes + 3 || offset + length > rules.image.size()) {
            ADD_FAILURE() << rules.name << ": record at " << offset << " does not fit";
            break;
        }
        const auto bytes = rules.image.subspan(offset, length);
        std::uint32_t address = 0;
        for (std::size_t i = 0; i < rules.addressBytes; ++i) address = address << 8 | bytes[2 + i];
        records.push_back({bytes, address});
        offset += length;
    }
    EXPECT_EQ(offset, rules.image.size()) << rules.name;
    return records;
}

TEST(IspImages, RecordsTileEachImageAndSumToZero) {
    for (const IspRules& rules : ispImages()) {
        EXPECT_EQ(rules.image.size(), rules.size) << rules.name;
        std::map<std::size_t, int> lengthCounts;
        for (const Record& record : recordsOf(rules)) {
            ++lengthCounts[record.bytes.size()];
            EXPECT_EQ(zeroSum(record.bytes.first(record.bytes.size() - 1)), record.bytes.back())
                << rules.name << " record at " << record.address;
            EXPECT_EQ(record.bytes[1], rules.command) << rules.name;
        }
        EXPECT_EQ(lengthCounts, rules.lengthCounts) << rules.name;
    }
}

TEST(IspImages, LoadAddressesRiseFromTheFirstToTheLast) {
    for (const IspRules& rules : ispImages()) {
        const auto records = recordsOf(rules);
        ASSERT_FALSE(records.empty()) << rules.name;
        EXPECT_EQ(records.front().address, rules.firstAddress) << rules.name;
        EXPECT_EQ(records.back().address, rules.lastAddress) << rules.name;
        for (std::size_t i = 1; i < records.size(); ++i) {
            EXPECT_GT(records[i].address, records[i - 1].address) << rules.name << " record " << i;
            if (rules.step != 0) {
                EXPECT_EQ(records[i].address, records[i - 1].address + rules.step) << rules.name;
            }
        }
    }
}

}  // namespace
}  // namespace tarvel
