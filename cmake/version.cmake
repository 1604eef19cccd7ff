# The project's one version number, from project(VERSION), for every program:
# tarvel/version.h (the numbers, fixed at configure time) and tarvel/build_id.h (the commit
# built, refreshed at every build). Programs link tarvel_version.

# The wizard's application id (reverse DNS): the name of its desktop entry, metainfo and
# icon (the files in dist/ carry it in their names and texts), and what it tells the
# desktop it is.
set(TARVEL_APP_ID example.tarvel.FirmwareUpdater)
# Who makes it and what it is called, for the packages and the Windows programs' version
# blocks.
set(TARVEL_PRODUCT_NAME "Tarvel Firmware Updater")
set(TARVEL_COMPANY "Tarvel Displays")
set(TARVEL_COPYRIGHT "Copyright (C) 2026 Tarvel Displays")
set(tarvel_generated ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in ${tarvel_generated}/tarvel/version.h @ONLY)
add_custom_target(tarvel_build_id
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${tarvel_generated}/tarvel/build_id.h -P ${PROJECT_SOURCE_DIR}/cmake/build_id.cmake
  BYPRODUCTS ${tarvel_generated}/tarvel/build_id.h
  COMMENT "Build identity"
  VERBATIM)
add_library(tarvel_version INTERFACE)
target_include_directories(tarvel_version INTERFACE ${tarvel_generated})
add_dependencies(tarvel_version tarvel_build_id)
