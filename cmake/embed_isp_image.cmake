# Checks one ISP loader image and embeds it as a C++ source file.
#
# Run as a script (cmake -P) so that it works when cross-compiling. Arguments (-D):
#   ISP_FILE       the .bin to check
#   OUTPUT         the .cpp to write
#   FUNCTION       the name of the function that returns the bytes
#   SIZE           expected size in bytes
#   RECORDS        expected number of records
#   COMMAND        expected command byte of every record (decimal or 0x..)
#   ADDRESS_BYTES  width of the big-endian load address after the command (2 or 4)
#   FIRST_ADDRESS  load address of the first record
#   LAST_ADDRESS   load address of the last record
#   ADDRESS_STEP   if not 0, each record's address is the previous one plus this step;
#                  otherwise the addresses only have to rise
#
# Every record is a loader frame: first byte its length (the whole record), last byte
# the value that makes the record sum to 0 modulo 256. A replacement image that breaks
# a rule stops the build with a message naming the file, the record and the rule.

foreach(arg ISP_FILE OUTPUT FUNCTION SIZE RECORDS COMMAND ADDRESS_BYTES FIRST_ADDRESS
        LAST_ADDRESS ADDRESS_STEP)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "embed_isp_image: ${arg} not given")
  endif()
endforeach()

function(isp_fail rule)
  message(FATAL_ERROR "ISP image ${ISP_FILE}: ${rule}")
endfunction()

if(NOT EXISTS "${ISP_FILE}")
  isp_fail("file not found")
endif()

file(READ "${ISP_FILE}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(NOT size EQUAL SIZE)
  isp_fail("size is ${size} bytes, must be ${SIZE}")
endif()

macro(isp_hex var)
  math(EXPR ${var} "${${var}}" OUTPUT_FORMAT HEXADECIMAL)
endmacro()

# The byte at offset ${at} as a number, into ${out}.
macro(isp_byte out at)
  math(EXPR _isp_pos "(${at}) * 2")
  string(SUBSTRING "${hex}" ${_isp_pos} 2 _isp_digits)
  math(EXPR ${out} "0x${_isp_digits}")
endmacro()

math(EXPR command_value "${COMMAND}")
math(EXPR header_size "2 + ${ADDRESS_BYTES}")  # length, command, address
math(EXPR min_length "${header_size} + 1")     # and the checksum
math(EXPR first_address "${FIRST_ADDRESS}")
math(EXPR last_address "${LAST_ADDRESS}")
math(EXPR address_step "${ADDRESS_STEP}")

set(offset 0)
set(record 0)
set(previous_address -1)
while(offset LESS size)
  math(EXPR record "${record} + 1")
  set(where "record ${record} (offset ${offset})")
  isp_byte(length ${offset})
  if(length LESS min_length)
    isp_fail("${where}: length ${length} is below the ${min_length} bytes of length, command, address and checksum")
  endif()
  math(EXPR record_end "${offset} + ${length}")
  if(record_end GREATER size)
    isp_fail("${where}: length ${length} runs past the end of the image; records must tile the image exactly")
  endif()

  isp_byte(command ${offset}+1)
  if(NOT command EQUAL command_value)
    isp_hex(command)
    isp_fail("${where}: command byte is ${command}, must be ${COMMAND}")
  endif()

  set(address 0)
  foreach(i RANGE 1 ${ADDRESS_BYTES})
    isp_byte(address_byte ${offset}+1+${i})
    math(EXPR address "${address} * 256 + ${address_byte}")
  endforeach()
  math(EXPR address_text "${address}" OUTPUT_FORMAT HEXADECIMAL)
  if(record EQUAL 1 AND NOT address EQUAL first_address)
    isp_fail("${where}: load address ${address_text} must be the first address ${FIRST_ADDRESS}")
  endif()
  if(record GREATER 1)
    math(EXPR stepped "${previous_address} + ${address_step}" OUTPUT_FORMAT HEXADECIMAL)
    if(address_step GREATER 0 AND NOT address EQUAL stepped)
      isp_fail("${where}: load address ${address_text} must be the previous one plus ${address_step} (${stepped})")
    endif()
    if(NOT address GREATER previous_address)
      isp_fail("${where}: load address ${address_text} does not rise above the previous record's")
    endif()
  endif()
  set(previous_address ${address})

  set(sum 0)
  math(EXPR last "${record_end} - 1")
  foreach(at RANGE ${offset} ${last})
    isp_byte(value ${at})
    math(EXPR sum "${sum} + ${value}")
  endforeach()
  math(EXPR remainder "${sum} % 256")
  if(NOT remainder EQUAL 0)
    isp_fail("${where}: bytes sum to ${remainder} modulo 256, must be 0 (zero-sum checksum)")
  endif()
  set(offset ${record_end})
endwhile()

if(NOT record EQUAL RECORDS)
  isp_fail("${record} records, must be ${RECORDS}")
endif()
if(NOT previous_address EQUAL last_address)
  isp_fail("last record's load address is ${address_text}, must be ${LAST_ADDRESS}")
endif()

string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes a line keeps the generated file readable in a debugger.
string(REPEAT "0x..," 16 sixteen_bytes)
string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n    " bytes "${bytes}")
string(STRIP "${bytes}" bytes)
get_filename_component(file_name "${ISP_FILE}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${file_name} by cmake/embed_isp_image.cmake; do not edit.
#include \"link/isp_images.h\"

namespace tarvel {
namespace {
const std::uint8_t ${FUNCTION}Bytes[${size}] = {
    ${bytes}
};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return ${FUNCTION}Bytes; }

}  // namespace tarvel
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
