#include "link/port/serial_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <limits>
#include <optional>

#include "link/port/last_write.h"

namespace tarvel {
namespace {

// Every purge discards both queues and aborts whatever transfer is pending.
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// The system's own words for an error code, without the trailing line break.
std::string systemMessage(DWORD code) {
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
        message.pop_back();
    }
    if (message.empty()) message = "system error " + std::to_string(code);
    return message;
}

// "COM12" and "\\.\COM12" both open as "\\.\COM12": from COM10 up only the device
// namespace form reaches the port, and it works for the low numbers too.
std::string deviceNamespacePath(const std::string& devicePath) {
    if (devicePath.rfind("\\\\.\\", 0) == 0) return devicePath;
    return "\\\\.\\" + devicePath;
}

// A port timeout as the system must see it: compressed by the clock's scale, never
// turning a non-zero wait into "no wait", and keeping the all-bits-set marker intact.
DWORD scaledTimeout(std::uint32_t millis, const Clock& clock) {
    if (millis == 0 || millis == MAXDWORD) return millis;
    const auto real = clock.scaled(Millis(millis));
    const std::int64_t roundedUp = (real.count() + 999) / 1000;
    const std::int64_t limit = std::numeric_limits<DWORD>::max() - 1;
    return static_cast<DWORD>(std::clamp<std::int64_t>(roundedUp, 1, limit));
}

// The port's settings as the open found them, put back at close: the device keeps them
// for the next program that opens it.
struct FoundSettings {
    std::optional<DCB> line;
    std::optional<COMMTIMEOUTS> timeouts;

    static FoundSettings of(HANDLE handle) {
        FoundSettings found;
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        if (GetCommState(handle, &dcb)) found.line = dcb;
        COMMTIMEOUTS timeouts{};
        if (GetCommTimeouts(handle, &timeouts)) found.timeouts = timeouts;
        return found;
    }
    void restore(HANDLE handle) const {
        if (line) {
            DCB dcb = *line;
            SetCommState(handle, &dcb);
        }
        if (timeouts) {
            COMMTIMEOUTS values = *timeouts;
            SetCommTimeouts(handle, &values);
        }
    }
};

class Win32SerialPort final : public SerialPort {
  public:
    Win32SerialPort(HANDLE handle, Clock& clock)
        : handle_(handle), clock_(clock), found_(FoundSettings::of(handle)) {}
    // WriteFile returns once the bytes are in the driver's queue: the found settings (perhaps
    // another rate) come back only after the last frame has left.
    ~Win32SerialPort() override {
        FlushFileBuffers(handle_);
        DCB current{};
        current.DCBlength = sizeof(current);
        if (GetCommState(handle_, &current)) lastWrite_.waitUntilSent(current.BaudRate);
        found_.restore(handle_);
        CloseHandle(handle_);
    }
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool setQueueSizes(std::size_t input, std::size_t output) override {
        return SetupComm(handle_, static_cast<DWORD>(input), static_cast<DWORD>(output)) != 0;
    }

    bool setLine(std::uint32_t baudRate) override {
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        if (!GetCommState(handle_, &dcb)) return false;
        // Only the character frame and the rate change; flow control, handshake lines
        // and special characters stay as the port reported them.
        dcb.BaudRate = baudRate;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fAbortOnError = TRUE;
        return SetCommState(handle_, &dcb) != 0;
    }

    bool getTimeouts(SerialTimeouts& out) override {
        COMMTIMEOUTS system{};
        if (!GetCommTimeouts(handle_, &system)) return false;
        // Callers read, modify and write back; they must see the protocol's values, not
        // the compressed ones, or a second change would compress them twice.
        out = requested_.value_or(
            SerialTimeouts{system.ReadIntervalTimeout, system.ReadTotalTimeoutMultiplier,
                           system.ReadTotalTimeoutConstant, system.WriteTotalTimeoutMultiplier,
                           system.WriteTotalTimeoutConstant});
        return true;
    }

    bool setTimeouts(const SerialTimeouts& timeouts) override {
        COMMTIMEOUTS system{};
        if (!GetCommTimeouts(handle_, &system)) return false;
        system.ReadIntervalTimeout = scaledTimeout(timeouts.readInterval, clock_);
        system.ReadTotalTimeoutMultiplier = scaledTimeout(timeouts.readTotalMultiplier, clock_);
        system.ReadTotalTimeoutConstant = scaledTimeout(timeouts.readTotalConstant, clock_);
        system.WriteTotalTimeoutMultiplier = scaledTimeout(timeouts.writeTotalMultiplier, clock_);
        system.WriteTotalTimeoutConstant = scaledTimeout(timeouts.writeTotalConstant, clock_);
        if (!SetCommTimeouts(handle_, &system)) return false;
        requested_ = timeouts;
        return true;
    }

    bool purge() override { return PurgeComm(handle_, kPurgeAll) != 0; }

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        // A failed or short write is not an error here: the answer that follows judges
        // the exchange.
        DWORD written = 0;
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        lastWrite_.handedOver(written);
        return written;
    }

    ReadResult read(std::span<std::uint8_t> buffer) override {
        DWORD received = 0;
        const bool ok = ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()),
                                 &received, nullptr) != 0;
        return {ok, received};
    }

  private:
    HANDLE handle_;
    Clock& clock_;
    FoundSettings found_;
    std::optional<SerialTimeouts> requested_;
    LastWrite lastWrite_;
};

OpenResult openFailure(const std::string& path, DWORD code) {
    OpenResult result;
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            result.error = OpenError::NotFound;
            result.reason = path + ": no such port (" + systemMessage(code) + ")";
            break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            result.error = OpenError::Busy;
            result.reason =
                path + ": the port is in use by another program (" + systemMessage(code) + ")";
            break;
        default:
            result.error = OpenError::Other;
            result.reason = path + ": " + systemMessage(code);
            break;
    }
    return result;
}

}  // namespace

OpenResult openWin32Port(const std::string& devicePath, Clock& clock) {
    const std::string path = deviceNamespacePath(devicePath);
    // No sharing: the display's link belongs to this program alone while it is open.
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return openFailure(path, GetLastError());
    OpenResult result;
    result.port = std::make_unique<Win32SerialPort>(handle, clock);
    return result;
}

}  // namespace tarvel
