# SVG drawings rendered to PNG at build time with rsvg-convert (Debian's librsvg2-bin), so
# that no program needs an SVG renderer at run time.
#
#   tarvel_render_svg(SOURCE drawing.svg OUTPUT picture.png
#                     {WIDTH px [HEIGHT px] | SCALE factor})
#
# Adds a build rule that renders SOURCE to OUTPUT (made relative to the current binary
# folder when relative), WIDTH x HEIGHT pixels (HEIGHT defaults to WIDTH), or the drawing's
# own size (its width and height attributes, in pixels) times SCALE, rounded to whole
# pixels as Qt rounds a size times a device pixel ratio. The caller makes a target depend
# on OUTPUT: lists it among a target's sources or resources, or in add_custom_target().
# OUTPUT_VARIABLE names a variable that receives the absolute path of OUTPUT.

find_program(TARVEL_RSVG_CONVERT rsvg-convert)

# Whole pixels of LENGTH x FACTOR (a decimal number with at most three decimals), rounded
# half up.
function(_tarvel_scaled_length length factor out_var)
  if(factor MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    set(whole ${CMAKE_MATCH_1})
    string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 thousandths)
  else()
    message(FATAL_ERROR "tarvel_render_svg: SCALE ${factor} is not a decimal number")
  endif()
  string(REGEX REPLACE "^0+([0-9])" "\\1" thousandths "${thousandths}")
  math(EXPR scaled "(${length} * (${whole} * 1000 + ${thousandths}) + 500) / 1000")
  set(${out_var} ${scaled} PARENT_SCOPE)
endfunction()

# The drawing's own width and height in pixels, from the attributes of its <svg> element.
function(_tarvel_svg_size source width_var height_var)
  file(READ "${source}" text LIMIT 4096)
  string(REGEX MATCH "<svg[^>]*>" root "${text}")
  foreach(attribute width height)
    if(root MATCHES "[ \t\r\n]${attribute}=\"([0-9]+)(px)?\"")
      set(${attribute} ${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "tarvel_render_svg: ${source} has no ${attribute} in whole pixels")
    endif()
  endforeach()
  set(${width_var} ${width} PARENT_SCOPE)
  set(${height_var} ${height} PARENT_SCOPE)
endfunction()

function(tarvel_render_svg)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;OUTPUT;WIDTH;HEIGHT;SCALE;OUTPUT_VARIABLE" "")
  if(NOT arg_SOURCE OR NOT arg_OUTPUT)
    message(FATAL_ERROR "tarvel_render_svg: SOURCE and OUTPUT are required")
  endif()
  if(NOT TARVEL_RSVG_CONVERT)
    message(FATAL_ERROR "tarvel_render_svg: rsvg-convert not found (Debian package librsvg2-bin)")
  endif()
  get_filename_component(source "${arg_SOURCE}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(output "${arg_OUTPUT}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  if(arg_SCALE)
    _tarvel_svg_size("${source}" own_width own_height)
    _tarvel_scaled_length(${own_width} ${arg_SCALE} width)
    _tarvel_scaled_length(${own_height} ${arg_SCALE} height)
  elseif(arg_WIDTH)
    set(width ${arg_WIDTH})
    set(height ${arg_WIDTH})
    if(arg_HEIGHT)
      set(height ${arg_HEIGHT})
    endif()
  else()
    message(FATAL_ERROR "tarvel_render_svg: give WIDTH (and HEIGHT) or SCALE")
  endif()
  get_filename_component(output_dir "${output}" DIRECTORY)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${output_dir}"
    COMMAND ${TARVEL_RSVG_CONVERT} --width ${width} --height ${height} --format png
            --output "${output}" "${source}"
    DEPENDS "${source}"
    COMMENT "Rendering ${arg_SOURCE} at ${width} x ${height}"
    VERBATIM)
  if(arg_OUTPUT_VARIABLE)
    set(${arg_OUTPUT_VARIABLE} "${output}" PARENT_SCOPE)
  endif()
endfunction()
