# What Explorer, the Start menu and a file's properties show of a Windows program: the
# application icon (icon 128, the id the wizard knows its icon by) and a version block
# (product, company, description, original file name, and the project's one version
# number as file and product version), compiled by the MinGW resource compiler.
#
#   tarvel_windows_resources(TARGET DESCRIPTION)
#
# Adds them to the program TARGET; does nothing off Windows. The icon file is made once,
# at build time, from resources/art/app_icon.svg: rendered with rsvg-convert at the icon
# sizes Windows asks for and packed with icotool (Debian's icoutils), the 256-pixel
# picture kept as PNG as Windows expects. TARVEL_APP_ICON_ICO names the file (the
# installer shows it too).
if(NOT WIN32)
  function(tarvel_windows_resources)
  endfunction()
  return()
endif()

enable_language(RC)
include(render_svg)
find_program(TARVEL_ICOTOOL icotool)
if(NOT TARVEL_ICOTOOL)
  message(FATAL_ERROR "icotool not found (Debian package icoutils; scripts/install-deps --with-windows)")
endif()

set(TARVEL_APP_ICON_ICO ${PROJECT_BINARY_DIR}/windows/app_icon.ico)
set(_tarvel_icon_pictures)
set(_tarvel_icotool_arguments)
foreach(size 16 24 32 48 64 128 256)
  tarvel_render_svg(SOURCE ${PROJECT_SOURCE_DIR}/resources/art/app_icon.svg
    OUTPUT ${PROJECT_BINARY_DIR}/windows/app_icon@${size}px.png WIDTH ${size}
    OUTPUT_VARIABLE picture)
  list(APPEND _tarvel_icon_pictures ${picture})
  if(size EQUAL 256)
    list(APPEND _tarvel_icotool_arguments --raw=${picture})
  else()
    list(APPEND _tarvel_icotool_arguments ${picture})
  endif()
endforeach()
add_custom_command(OUTPUT ${TARVEL_APP_ICON_ICO}
  COMMAND ${TARVEL_ICOTOOL} --create --output=${TARVEL_APP_ICON_ICO} ${_tarvel_icotool_arguments}
  DEPENDS ${_tarvel_icon_pictures}
  COMMENT "Packing the application icon"
  VERBATIM)
add_custom_target(tarvel_app_icon DEPENDS ${TARVEL_APP_ICON_ICO})

function(tarvel_windows_resources target description)
  get_target_property(file_name ${target} OUTPUT_NAME)
  if(NOT file_name)
    set(file_name ${target})
  endif()
  set(TARVEL_RC_ICON ${TARVEL_APP_ICON_ICO})
  set(TARVEL_RC_DESCRIPTION "${description}")
  set(TARVEL_RC_FILE_NAME ${file_name}.exe)
  set(TARVEL_RC_INTERNAL_NAME ${file_name})
  set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows_resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The resource compiler reads the icon file: it is made first, and a new one rebuilds.
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${TARVEL_APP_ICON_ICO})
  add_dependencies(${target} tarvel_app_icon)
endfunction()
