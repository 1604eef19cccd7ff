# Writes OUTPUT (a header) with the build's identity: the commit the sources were built
# from, "-dirty" when they had changes, or "unknown" outside a git checkout. Run at every
# build; the header is only rewritten when the identity changed, so that an unchanged
# tree rebuilds nothing.
execute_process(
  COMMAND git describe --always --dirty --abbrev=10
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE build_id
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR build_id STREQUAL "")
  set(build_id "unknown")
endif()
set(text "// Generated at build time by cmake/build_id.cmake.
#pragma once
#include <string>
#include <string_view>

#include \"tarvel/version.h\"

namespace tarvel {

inline constexpr const char* kBuildId = \"${build_id}\";

// What --version prints: \"tarvel-flash 1.0.2 (build 0123abcdef)\".
inline std::string versionLine(std::string_view program) {
    return std::string(program) + ' ' + kVersionText + \" (build \" + kBuildId + ')';
}

}  // namespace tarvel
")
set(previous "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
endif()
if(NOT previous STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
