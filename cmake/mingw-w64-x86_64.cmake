# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX thread model): the engine
# libraries, tarvel-flash.exe and the engine's unit tests; with Qt for Windows (built by
# scripts/build-windows-qt, its folder in TARVEL_QT_MINGW) also the wizard, its tests and
# its deploy folder. The display simulator is not cross-built. Use the preset:
#   scripts/build-windows-qt && cmake --preset mingw
# Tests run through Wine (CMAKE_CROSSCOMPILING_EMULATOR); scripts/windows-test does it all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tarvel_mingw x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${_tarvel_mingw}-g++-posix REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${_tarvel_mingw}-gcc-posix)
find_program(CMAKE_RC_COMPILER NAMES ${_tarvel_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_tarvel_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Qt for Windows: found as a root of its own, its tools (moc, rcc, uic) taken from the
# host's Qt of the same version. Its folder: TARVEL_QT_MINGW as given (cache or
# environment), else the one scripts/build-windows-qt has built on this machine, if any.
if(NOT DEFINED TARVEL_QT_MINGW AND DEFINED ENV{TARVEL_QT_MINGW})
  set(TARVEL_QT_MINGW $ENV{TARVEL_QT_MINGW})
elseif(NOT DEFINED TARVEL_QT_MINGW)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-qt --print
                  OUTPUT_VARIABLE TARVEL_QT_MINGW RESULT_VARIABLE _tarvel_qt_missing
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_tarvel_qt_missing)
    set(TARVEL_QT_MINGW "")
  endif()
endif()
set(TARVEL_QT_MINGW "${TARVEL_QT_MINGW}" CACHE PATH "Qt for Windows (scripts/build-windows-qt)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARVEL_QT_MINGW)
if(TARVEL_QT_MINGW)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARVEL_QT_MINGW})
  set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, for its tools")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake files")
endif()

# CLI11 and nlohmann-json are header-only. Their Debian folders are offered to the cross
# compiler on their own, so that no other native header can slip into a Windows build.
set(_tarvel_header_only ${CMAKE_BINARY_DIR}/mingw-header-only)
foreach(_tarvel_folder CLI nlohmann)
  if(EXISTS /usr/include/${_tarvel_folder} AND NOT EXISTS ${_tarvel_header_only}/${_tarvel_folder})
    file(MAKE_DIRECTORY ${_tarvel_header_only})
    file(CREATE_LINK /usr/include/${_tarvel_folder} ${_tarvel_header_only}/${_tarvel_folder}
         SYMBOLIC)
  endif()
endforeach()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${_tarvel_header_only})

# GoogleTest is built from Debian's sources with the cross compiler (see the config file
# there); find_package(GTest) finds it through this folder.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/googletest-mingw CACHE PATH "GoogleTest for MinGW")

# Test executables run under Wine, through wine-run (which tries again when Wine fails to
# start a process at all), and are listed when CTest runs rather than at build time, so
# that building needs no Wine prefix.
find_program(TARVEL_WINE NAMES wine wine64)
if(TARVEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${TARVEL_WINE})
endif()
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
