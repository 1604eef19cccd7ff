#include "image/edid_text.h"

#include <algorithm>
#include <array>
#include <string>

#include "image/edid_block.h"
#include "image/intel_hex.h"

namespace tarvel {
namespace {

constexpr std::size_t kLastHeaderOffset = kEdidSize - kEdidHeader.size();
constexpr std::size_t kExtensionCountOffset = 126;

bool sumsToZero(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    return sum % 256 == 0;
}

}  // namespace

std::vector<std::uint8_t> readEdidTokens(ByteReader& in) {
    std::vector<std::uint8_t> bytes;
    int c = in.next();
    while (bytes.size() < kEdidSize && c != ByteReader::kEnd) {
        if (hexValue(c) < 0) {
            c = in.next();
            continue;
        }
        std::array<int, 2> digits{};
        std::size_t length = 0;
        for (; c != ByteReader::kEnd && hexValue(c) >= 0 && length < kEdidTokenLimit;
             c = in.next()) {
            if (length < digits.size()) digits[length] = hexValue(c);
            ++length;
        }
        // A token needs a character after it; a full token simply ends at its limit.
        if (c == ByteReader::kEnd && length < kEdidTokenLimit) break;
        if (length == 2) bytes.push_back(static_cast<std::uint8_t>(digits[0] * 16 + digits[1]));
        if (length < kEdidTokenLimit) c = in.next();  // the character that ended it
    }
    return bytes;
}

std::size_t findEdidHeader(std::span<const std::uint8_t> bytes) {
    for (std::size_t at = 0; at <= kLastHeaderOffset && at + kEdidHeader.size() <= bytes.size();
         ++at)
        if (std::equal(kEdidHeader.begin(), kEdidHeader.end(), bytes.begin() + at)) return at;
    return kNoEdidHeader;
}

ReadingResult validateEdidBlock(std::span<const std::uint8_t> bytes,
                                std::vector<std::uint8_t>& block) {
    if (bytes.size() < kEdidSize)
        return ReadingResult::fail("EDID dump holds " + std::to_string(bytes.size()) +
                                   " two-digit byte tokens, 256 needed");
    const std::size_t header = findEdidHeader(bytes);
    if (header == kNoEdidHeader) return ReadingResult::fail("EDID dump has no EDID header");
    block.assign(kEdidSize, 0xFF);
    std::copy(bytes.begin() + header, bytes.end(), block.begin());
    std::span<const std::uint8_t> all(block);
    if (!sumsToZero(all.first(kEdidBlockSize)))
        return ReadingResult::fail("EDID block 0 checksum does not sum to 0");
    if (block[kExtensionCountOffset] != 0 && !sumsToZero(all.subspan(kEdidBlockSize)))
        return ReadingResult::fail("EDID extension block checksum does not sum to 0");
    return ReadingResult::success();
}

ReadingResult readEdidText(ByteReader& in, ImageFindings& findings) {
    std::vector<std::uint8_t> bytes = readEdidTokens(in);
    std::vector<std::uint8_t> block;
    ReadingResult result = validateEdidBlock(bytes, block);
    if (!result.ok) return result;
    findings.kind = classifyEdid(block);
    findings.edid = std::move(block);
    return result;
}

}  // namespace tarvel
