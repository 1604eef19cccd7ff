#include "fuzz/fuzz_files.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace tarvel::fuzz {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tarvel-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        FUZZ_CHECK(mkdtemp(name.data()) != nullptr, "cannot make a scratch folder");
        std::string made = std::string(name.data()) + "/";
        // Removed at exit so that long runs leave nothing behind.
        static const std::string removeAtExit = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return made;
    }();
    return folder;
}

std::string writeScratchFile(const std::string& name, std::span<const std::uint8_t> bytes) {
    std::string path = scratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "cannot write a scratch file");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

std::string writeScratchFile(const std::string& name, const std::string& text) {
    return writeScratchFile(
        name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tarvel::fuzz
