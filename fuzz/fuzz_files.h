#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace tarvel::fuzz {

// A folder of its own for the files one fuzzing process writes, made on first use
// (in memory-backed /dev/shm when there is one), ending with the separator.
const std::string& scratchFolder();

// Writes the bytes to scratchFolder() + name and returns the full path.
std::string writeScratchFile(const std::string& name, std::span<const std::uint8_t> bytes);
std::string writeScratchFile(const std::string& name, const std::string& text);

}  // namespace tarvel::fuzz
