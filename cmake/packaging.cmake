# Packages made by CPack from the components of cmake/install.cmake:
#   on Linux, three Debian packages: tarvel-updater, tarvel-flash, tarvel-display-sim
#     (cpack -G DEB; dependencies on shared libraries found by dpkg-shlibdeps);
#   on Windows (the mingw preset), tarvel-flash-<version>-win64.zip (cpack -G ZIP) and,
#   with the wizard, tarvel-updater-<version>-win64-setup.exe (cpack -G NSIS).
# scripts/package builds them all into one folder. Settings that differ between
# generators are in cmake/packaging_per_generator.cmake, which CPack reads when it runs.
set(CPACK_PACKAGE_NAME tarvel-firmware-updater)
# Every value reaches CPack exactly as written here (the NSIS lines below hold quotes and
# backslashes).
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_VENDOR "${TARVEL_COMPANY}")
set(CPACK_PACKAGE_CONTACT "${TARVEL_COMPANY} <support@tarvel.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.tarvel.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging_per_generator.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

# --- Debian packages --------------------------------------------------------------------
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tarvel-firmware-updater)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Each package's description: its summary line, then the long text. (No package-wide
# CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put it before each of these.)

set(CPACK_DEBIAN_TARVEL-UPDATER_PACKAGE_NAME tarvel-updater)
# The dialog layout's units are measured in Liberation Sans.
set(CPACK_DEBIAN_TARVEL-UPDATER_PACKAGE_DEPENDS fonts-liberation2)
set(CPACK_DEBIAN_TARVEL-UPDATER_PACKAGE_SUGGESTS "tarvel-flash, tarvel-display-sim")
set(CPACK_DEBIAN_TARVEL-UPDATER_DESCRIPTION
  "wizard that reprograms Tarvel displays over a serial link
Tarvel Firmware Updater writes new firmware into a Tarvel large-format display
over an RS-232 cable, or over the virtual COM port of the display's Ethernet
interface. A desktop wizard leads through choosing the image file (main
firmware, sub-micro or MCU-board firmware, or an EDID dump), connecting the
display, finding it on the serial ports, checking its model, and writing the
image in CRC-checked blocks.")

set(CPACK_DEBIAN_TARVEL-FLASH_PACKAGE_NAME tarvel-flash)
set(CPACK_DEBIAN_TARVEL-FLASH_PACKAGE_SUGGESTS tarvel-display-sim)
set(CPACK_DEBIAN_TARVEL-FLASH_DESCRIPTION
  "command-line tool that reprograms Tarvel displays over a serial link
tarvel-flash describes Tarvel display firmware images, shows what an update
would send, finds the display on the serial ports and writes main firmware,
sub-micro or MCU-board firmware and EDIDs over RS-232 or a TCP virtual COM
port, with the same engine and checks as the Tarvel Firmware Updater wizard.
It needs no graphical desktop.")

set(CPACK_DEBIAN_TARVEL-DISPLAY-SIM_PACKAGE_NAME tarvel-display-sim)
set(CPACK_DEBIAN_TARVEL-DISPLAY-SIM_DESCRIPTION
  "simulated Tarvel display for rehearsing firmware updates
tarvel-display-sim answers like a Tarvel display at the end of an RS-232 cable
or of its Ethernet interface: power states, control commands, the resident
loader, a flash model and line speeds, with scenarios for faults. It serves
one or many displays on pseudo-terminals or TCP ports, so that updates with
tarvel-flash or the wizard can be rehearsed and tested without hardware.")

# --- Windows archive --------------------------------------------------------------------
# (what goes in: cmake/packaging_per_generator.cmake)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_TARVEL-FLASH_FILE_NAME tarvel-flash-${PROJECT_VERSION}-win64)

# --- Windows installer of the wizard (NSIS) ---------------------------------------------
# tarvel-updater-<version>-win64-setup.exe: the wizard with its DLLs and tarvel-flash.exe
# under Program Files, a Start-menu shortcut and an uninstaller (/S installs and
# uninstalls silently). What it holds is chosen in cmake/packaging_per_generator.cmake.
set(CPACK_NSIS_PACKAGE_NAME "${TARVEL_PRODUCT_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${TARVEL_PRODUCT_NAME} ${PROJECT_VERSION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${TARVEL_PRODUCT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${TARVEL_PRODUCT_NAME}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarvel-updater.exe)
# The Start-menu shortcut, named as the product ($(^Name)), shows the wizard's own icon.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\$(^Name).lnk" "$INSTDIR\tarvel-updater.exe" "" "$INSTDIR\tarvel-updater.exe" 0]=])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete "$SMPROGRAMS\$MUI_TEMP\$(^Name).lnk"]=])
# The installer and its uninstaller: the application's icon, the product's name in the
# footer, and the version block the programs carry (cmake/windows_resources.cmake).
if(TARVEL_APP_ICON_ICO)
  set(CPACK_NSIS_MUI_ICON ${TARVEL_APP_ICON_ICO})
  set(CPACK_NSIS_MUI_UNIICON ${TARVEL_APP_ICON_ICO})
endif()
set(_tarvel_setup_version_keys
  ProductName "${TARVEL_PRODUCT_NAME}"
  CompanyName "${TARVEL_COMPANY}"
  FileDescription "${TARVEL_PRODUCT_NAME} Setup"
  FileVersion ${PROJECT_VERSION}
  ProductVersion ${PROJECT_VERSION}
  LegalCopyright "${TARVEL_COPYRIGHT}")
# (BrandingText by hand: CPack's own trims the text, which the Linux makensis refuses.)
set(CPACK_NSIS_DEFINES "  BrandingText \"${TARVEL_PRODUCT_NAME}\"
  VIProductVersion ${PROJECT_VERSION}.0
  VIFileVersion ${PROJECT_VERSION}.0")
while(_tarvel_setup_version_keys)
  list(POP_FRONT _tarvel_setup_version_keys key value)
  string(APPEND CPACK_NSIS_DEFINES "\n  VIAddVersionKey /LANG=1033 \"${key}\" \"${value}\"")
endwhile()
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# A 64-bit installer, like what it installs (and Wine without its 32-bit half runs it).
set(CPACK_NSIS_EXECUTABLE ${PROJECT_SOURCE_DIR}/cmake/makensis-amd64)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(TARGET tarvel-updater)
    list(APPEND CPACK_GENERATOR NSIS)
  endif()
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
