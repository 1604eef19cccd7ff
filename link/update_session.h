#pragma once
#include <cstdint>
#include <string>

#include "image/image_reading.h"

namespace tarvel {

// The five values kept between runs.
struct UpdateSettings {
    std::string imageFileName;      // "INI File": file name with extension, no folder
    std::string imageFolder;        // "File Path": ends with the path separator
    std::uint8_t portIndex = 0;     // "Com Port": 0 = automatic search, n = COMn
    std::int32_t ethernetVcom = 0;  // "Internet VCom": 0 off, 1 on
    std::uint8_t baudIndex = 0;     // "Baud Rate": 0 = 115200, 1 = 38400, 2 = 19200, 3 = 9600

    bool operator==(const UpdateSettings&) const = default;
};

enum PowerCommandStyle : std::uint8_t { PonStyle = 0, PowStyle = 1 };

// What is known of the display's identity.
enum IdentityState : std::uint8_t {
    IdentityNoModelName = 0,  // discovery found the display but read no model name
    IdentityModelName = 1,    // discovery read the display's model name
    IdentityPlaceholder = 2,  // page 1's placeholder identity, before discovery found one
};

// The one record of a run: owned by the application (or the command-line tool) and
// passed by reference to whatever needs it. Plain fields, no locks: discovery, the
// update worker and the results page use it one after another, never at once.
struct UpdateSession {
    UpdateSettings settings;

    bool vcomMode = false;  // the port is the Ethernet interface's virtual COM port
    std::uint8_t edidYearIndex = 0;
    std::uint8_t edidWeek = 1;
    std::string edidSerialText;

    FirmwareImage image;

    // DisplayIdentity, reset by page 1 to these placeholders.
    std::string portName = "COM4";
    IdentityState identityState = IdentityPlaceholder;
    std::string displayModelId = "MD-XC70KKQ";
    std::string displaySerial = "xxxxxxxxxxxx";
    std::uint8_t longSyncAnswer = 0;
    std::uint8_t answerAddress = 1;
    std::uint8_t powerCommandStyle = PonStyle;

    // Discovery's state between ticks.
    std::uint8_t scanNumber = 0;
    bool probeBusy = false;

    void resetDisplayIdentity() {
        portName = "COM4";
        longSyncAnswer = 0;
        displayModelId = "MD-XC70KKQ";
        displaySerial = "xxxxxxxxxxxx";
        identityState = IdentityPlaceholder;
        answerAddress = 1;
        powerCommandStyle = PonStyle;
    }
    std::string imagePath() const { return settings.imageFolder + image.fileName; }
};

}  // namespace tarvel
