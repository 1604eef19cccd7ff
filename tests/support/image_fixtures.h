#pragma once
// Image files for the reader's and the update's tests, built from the shared HEX and EDID
// writers, with what the display should hold after an update worked out independently of
// the engine's readers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/hex_text.h"
#include "image/load_image.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Pads with line ends to exactly size bytes (the readings skip them).
inline std::string padTo(std::string text, std::size_t size) {
    if (text.size() < size) text.append(size - text.size(), '\n');
    return text;
}

// Data records of recordSize bytes from base on, without extended address records.
inline std::string smallHexData(std::uint16_t base, const Bytes& bytes,
                                std::size_t recordSize = 16) {
    std::string out;
    for (std::size_t off = 0; off < bytes.size(); off += recordSize) {
        std::size_t n = std::min(recordSize, bytes.size() - off);
        out += hexData(static_cast<std::uint16_t>(base + off),
                       std::span<const std::uint8_t>(bytes).subspan(off, n));
    }
    return out;
}

// The memory of a sub-micro image from 0 to 0x0150: the pattern at 0x0100 with its
// marks, the marker byte at 0x013D and the version byte at 0x00FF, 0x00 elsewhere.
inline Bytes subMicroMemory(std::uint8_t marker, std::uint8_t versionByte,
                            std::uint8_t dash = 0x2D) {
    Bytes m(0x150, 0x00);
    m[0xFF] = versionByte;
    const std::uint8_t pattern[15] = {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(pattern, pattern + 15, m.begin() + 0x100);
    m[0x10F] = dash;
    m[0x110] = 0x00;
    m[0x111] = 0x18;
    m[0x112] = 0x00;
    m[0x113] = 0x00;
    m[0x13D] = marker;
    return m;
}

// A sub-micro image file: the memory's data from 0x00F0 on, and the end record.
inline std::string subMicroHex(std::uint8_t marker, std::uint8_t versionByte,
                               std::uint8_t dash = 0x2D) {
    Bytes m = subMicroMemory(marker, versionByte, dash);
    return smallHexData(0xF0, Bytes(m.begin() + 0xF0, m.end())) + hexEnd();
}

// The memory of an MCU-board image of `end` bytes from 0: "Firmware Version" at textAt
// and the version byte after it, 0x11 elsewhere.
inline Bytes mcuMemory(std::uint8_t versionByte, std::uint16_t end = 0x2400,
                       std::size_t textAt = 0x1000) {
    Bytes m(end, 0x11);
    const char text[] = "Firmware Version";
    std::copy(text, text + 16, m.begin() + static_cast<std::ptrdiff_t>(textAt));
    if (textAt + 16 < m.size()) m[textAt + 16] = versionByte;
    return m;
}

// An MCU-board image file of that memory, and the end record.
inline std::string mcuHex(std::uint8_t versionByte, std::uint16_t end = 0x2400,
                          std::size_t textAt = 0x1000) {
    return smallHexData(0, mcuMemory(versionByte, end, textAt)) + hexEnd();
}

inline std::string edidDump(bool digital, const std::string& model = "MODEL-7",
                            const std::string& serial = "SN123") {
    return padTo(edidText(makeEdid(digital, model, serial)), 12000);
}

// A main firmware image at upper address 0x0060: an embedded EDID whose header starts
// at data offset edidOffset of its first record, an optional version signature, the
// start segment record and the end record, padded to the large size.
struct MainFirmwareSpec {
    bool withStartSegment = true;
    std::uint8_t startSegment = 0x60;
    bool withEdid = true;
    std::size_t edidOffset = 0;
    bool doubledHeader = false;  // a second header right before the EDID's own
    std::string model = "MODEL-7";
    bool lowerSignature = false;
    std::array<std::uint8_t, 3> lowerVersion = {1, 5, 'a'};  // major, minor, suffix
    std::string upperVersionText;  // non-empty: upper signature with this text after it
    std::string extra;             // records appended before the start segment record
};

inline Bytes signatureRecord(const char* text16) {
    return Bytes(text16, text16 + 16);
}

inline std::string mainFirmwareHex(const MainFirmwareSpec& spec) {
    Bytes payload(16, 0x33);
    if (spec.withEdid) {
        Bytes lead(spec.edidOffset, 0x44);
        if (spec.doubledHeader)
            lead.insert(lead.end(), {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
        Bytes edid = makeEdid(true, spec.model, "SN1");
        payload.insert(payload.end(), lead.begin(), lead.end());
        payload.insert(payload.end(), edid.begin(), edid.end());
        payload.resize((payload.size() + 15) / 16 * 16, 0x55);
    }
    if (spec.lowerSignature) {
        Bytes sig = signatureRecord("June 18, 2007 6:");
        Bytes version(16, 0x00);
        std::copy(spec.lowerVersion.begin(), spec.lowerVersion.end(), version.begin() + 12);
        payload.insert(payload.end(), sig.begin(), sig.end());
        payload.insert(payload.end(), version.begin(), version.end());
    }
    std::string out = hexImage(0x600000, payload);
    if (!spec.upperVersionText.empty()) {
        out += hexImage(0x800000, signatureRecord("Jan 28, 2010 17:"));
        Bytes text = bytesOf(spec.upperVersionText);
        text.resize(16, 0x00);
        out += hexImage(0x810000, text);
    }
    out += spec.extra;
    if (spec.withStartSegment) out += hexStartSegment(spec.startSegment);
    return padTo(out + hexEnd(), 60000);
}

// One load of a file written into a fresh folder.
struct Loaded {
    LoadOutcome outcome;
    FirmwareImage image;
};

inline Loaded loadContent(const std::string& content, const std::string& name = "image.hex",
                          FirmwareImage before = {}) {
    TempDir dir;
    dir.write(name, content);
    Loaded loaded{{}, std::move(before)};
    loaded.outcome = loadImage(dir.folder(), name, loaded.image);
    return loaded;
}

// Bytes that differ from their neighbours, so that a misplaced block shows.
inline std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// A main firmware file: 16-byte records from base (type 4 records where the upper
// address changes) and the end record.
inline std::string mainFirmwareHex(std::uint32_t base, const std::vector<std::uint8_t>& bytes) {
    return hexImage(base, bytes) + hexEnd();
}

// The first 128-byte block after stamping, as the display must receive it.
inline std::vector<std::uint8_t> stampedEdid(std::vector<std::uint8_t> edid, std::uint8_t yearIndex,
                                             std::uint8_t week, const std::string& serial) {
    edid[16] = week;
    edid[17] = static_cast<std::uint8_t>(yearIndex + 20);
    for (std::size_t i = 0; i < 13; ++i)
        edid[77 + i] = i < serial.size() ? static_cast<std::uint8_t>(serial[i]) : ' ';
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return edid;
}

// What a 128-byte block download leaves: the image padded with 0xFF to whole blocks.
inline std::vector<std::uint8_t> paddedToBlocks(std::vector<std::uint8_t> bytes) {
    bytes.resize((bytes.size() + 127) / 128 * 128, 0xFF);
    return bytes;
}

}  // namespace tarvel::test
