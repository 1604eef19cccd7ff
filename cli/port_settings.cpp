#include "cli/port_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <ini.h>
#endif

#include "link/settings_location.h"

namespace tarvel::cli {
namespace {

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of exactly count hex digits at text[at], if they are there.
std::optional<unsigned> hexDigits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = hexValue(text[at + i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

char simpleEscape(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        default:
            return c;  // \" \' \\ \? and anything unknown stand for themselves
    }
}

// One backslash escape at text[i] (just after the backslash); returns the next index.
std::size_t unescapeOne(std::string_view text, std::size_t i, std::string& out) {
    const char c = text[i];
    if (c == 'x') {
        std::size_t end = i + 1;
        unsigned code = 0;
        while (end < text.size() && hexValue(text[end]) >= 0)
            code = code * 16 + hexValue(text[end++]);
        appendUtf8(out, code);
        return end;
    }
    if (c >= '0' && c <= '7') {
        std::size_t end = i;
        unsigned code = 0;
        while (end < text.size() && end < i + 3 && text[end] >= '0' && text[end] <= '7')
            code = code * 8 + static_cast<unsigned>(text[end++] - '0');
        appendUtf8(out, code);
        return end;
    }
    out += simpleEscape(c);
    return i + 1;
}

struct Reading {
    PortResolver::Overrides overrides;
};

#ifndef _WIN32
// A key of group "Ports": written in section [Ports], or as "Ports\COMn" in [General].
int onEntry(void* user, const char* section, const char* name, const char* value) {
    std::string key = unescapeIniKey(name);
    const std::string group = unescapeIniKey(section);
    if (group != "General") key = group + "/" + key;
    const std::string prefix = std::string(kPortOverridesGroup) + "/";
    if (key.rfind(prefix, 0) != 0) return 1;
    const auto number = PortResolver::comNumberOf(std::string_view(key).substr(prefix.size()));
    std::string target = unescapeIniValue(value);
    if (number && !target.empty()) static_cast<Reading*>(user)->overrides[*number] = target;
    return 1;
}
#endif

}  // namespace

std::string unescapeIniKey(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size();) {
        if (key[i] == '\\') {
            out += '/';
            ++i;
        } else if (key[i] == '%' && i + 1 < key.size() && key[i + 1] == 'U') {
            const auto code = hexDigits(key, i + 2, 4);
            if (!code) return out + std::string(key.substr(i));
            appendUtf8(out, *code);
            i += 6;
        } else if (key[i] == '%') {
            const auto code = hexDigits(key, i + 1, 2);
            if (!code) return out + std::string(key.substr(i));
            appendUtf8(out, *code);
            i += 3;
        } else {
            out += key[i++];
        }
    }
    return out;
}

std::string unescapeIniValue(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size();) {
        const char c = value[i];
        // Quotes only keep commas and semicolons from splitting the value.
        if (c == '"') {
            ++i;
        } else if (c == '\\' && i + 1 < value.size()) {
            i = unescapeOne(value, i + 1, out);
        } else {
            out += c;
            ++i;
        }
    }
    if (out.rfind("@@", 0) == 0) out.erase(0, 1);
    return out;
}

std::filesystem::path defaultSettingsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::filesystem::path(home ? home : "") / ".config";
    }
    return folder / kSettingsCompany / (std::string(kWizardSettingsName) + ".ini");
}

PortSettings readPortSettings(const std::optional<std::string>& file) {
    PortSettings settings;
#ifdef _WIN32
    if (file)
        settings.error =
            "--settings is not available on Windows, where the wizard keeps its "
            "settings in the registry";
#else
    const std::filesystem::path path = file ? std::filesystem::path(*file) : defaultSettingsFile();
    std::error_code error;
    if (!file && !std::filesystem::exists(path, error)) return settings;
    Reading reading;
    const int result = ini_parse(path.c_str(), onEntry, &reading);
    if (result < 0) {
        settings.error =
            "cannot read the settings file " + path.string() + ": " + std::strerror(errno);
        return settings;
    }
    // A line inih could not parse is passed over, as QSettings passes it over.
    settings.overrides = std::move(reading.overrides);
#endif
    return settings;
}

}  // namespace tarvel::cli
