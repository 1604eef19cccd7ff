#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarvel::bench {

// Writes bytes as an Intel HEX main firmware file from the given base address (type 4
// records where the upper address changes, 32-byte data records, the end record).
void writeHexImage(const std::filesystem::path& file, std::uint32_t base,
                   const std::vector<std::uint8_t>& bytes);
// The data (and extended linear address) records alone, for adding to another file.
std::string hexDataRecords(std::uint32_t base, const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> benchBytes(std::size_t size);

}  // namespace tarvel::bench
