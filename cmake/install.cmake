# Where `cmake --install` puts everything, and which package each file belongs to. Targets
# are named, not located, so that they may move between folders. Included from the top
# CMakeLists.txt after every target is defined. Components: tarvel-updater (the wizard,
# its desktop entry, metainfo and icons), tarvel-flash (the command-line tool, its bash
# completion and sample images) and tarvel-display-sim; each gets its manual page and
# its package documents (copyright, changelog). cmake/packaging.cmake makes packages of
# them.
include(GNUInstallDirs)

set(tarvel_dist ${PROJECT_SOURCE_DIR}/dist)
set(tarvel_dist_build ${PROJECT_BINARY_DIR}/dist)

set(tarvel_programs tarvel-flash)
if(TARGET tarvel-display-sim)
  list(APPEND tarvel_programs tarvel-display-sim)
endif()
if(TARGET tarvel-updater)
  list(APPEND tarvel_programs tarvel-updater)
endif()

if(WIN32)
  # The Windows archive: the program, the read-me and the licence side by side, and the
  # sample images in a folder of their own.
  install(TARGETS tarvel-flash RUNTIME DESTINATION . COMPONENT tarvel-flash)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt
          COMPONENT tarvel-flash)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
          COMPONENT tarvel-flash)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/samples/ DESTINATION samples
          COMPONENT tarvel-flash)
  # The wizard's installer: the wizard beside what it needs (cmake/windows_deploy.cmake
  # installs the DLLs and plugins into the same component).
  if(TARGET tarvel-updater)
    install(TARGETS tarvel-updater RUNTIME DESTINATION . COMPONENT tarvel-updater)
  endif()
  return()
endif()

# Manual pages carry the version and are compressed as Debian keeps them. The build does
# both, so that installing only copies.
set(tarvel_build_documents)
set(VERSION ${PROJECT_VERSION})

# tarvel-flash's EXIT STATUS section, from the table its help text is made from.
set(tarvel_exit_statuses ${PROJECT_SOURCE_DIR}/cli/exit_statuses.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tarvel_exit_statuses})
file(STRINGS ${tarvel_exit_statuses} tarvel_exit_rows REGEX "^EXIT_STATUS\\(")
set(EXIT_STATUSES "")
foreach(row IN LISTS tarvel_exit_rows)
  if(NOT row MATCHES "^EXIT_STATUS\\([A-Za-z]+, [0-9]+, \"([^\"]*)\", \"[^\"]*\", \"([^\"]*)\"\\)$")
    message(FATAL_ERROR "cli/exit_statuses.def: a row this build cannot read: ${row}")
  endif()
  set(shown ${CMAKE_MATCH_1})
  string(REPLACE "-" "\\-" text "${CMAKE_MATCH_2}")
  string(APPEND EXIT_STATUSES ".TP\n.B ${shown}\n${text}\n")
endforeach()
string(STRIP "${EXIT_STATUSES}" EXIT_STATUSES)
foreach(program ${tarvel_programs})
  set(page ${tarvel_dist_build}/man/${program}.1)
  configure_file(${tarvel_dist}/man/${program}.1 ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND gzip -9 -n -k -f ${page}
    DEPENDS ${page}
    COMMENT "Compressing the manual page of ${program}"
    VERBATIM)
  list(APPEND tarvel_build_documents ${page}.gz)
endforeach()
add_custom_command(OUTPUT ${tarvel_dist_build}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${tarvel_dist}/changelog ${tarvel_dist_build}/changelog
  COMMAND gzip -9 -n -f ${tarvel_dist_build}/changelog
  DEPENDS ${tarvel_dist}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
list(APPEND tarvel_build_documents ${tarvel_dist_build}/changelog.gz)

foreach(program ${tarvel_programs})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${program})
  install(FILES ${tarvel_dist_build}/man/${program}.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${program})
  # Each package's documents in its own folder, as Debian wants them.
  install(FILES ${tarvel_dist}/copyright ${tarvel_dist_build}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${program} COMPONENT ${program})
endforeach()

install(FILES ${tarvel_dist}/bash-completion/tarvel-flash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        COMPONENT tarvel-flash)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/json.md
              ${PROJECT_SOURCE_DIR}/docs/tarvel-flash.schema.json
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvel-flash COMPONENT tarvel-flash)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/samples/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvel-flash/examples
        COMPONENT tarvel-flash)
# The scenario files the simulator's documents name, to start rehearsals from.
if(TARGET tarvel-display-sim)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/scenarios/
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvel-display-sim/examples
          COMPONENT tarvel-display-sim)
endif()

if(TARGET tarvel-updater)
  install(FILES ${tarvel_dist}/${TARVEL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT tarvel-updater)
  install(FILES ${tarvel_dist}/${TARVEL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT tarvel-updater)
  # The icon: the drawing itself, and pictures rendered from it at the sizes desktops ask
  # for most.
  include(${CMAKE_CURRENT_LIST_DIR}/render_svg.cmake)
  set(tarvel_icon_source ${PROJECT_SOURCE_DIR}/resources/art/app_icon.svg)
  set(tarvel_icons ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
  install(FILES ${tarvel_icon_source} DESTINATION ${tarvel_icons}/scalable/apps
          RENAME ${TARVEL_APP_ID}.svg COMPONENT tarvel-updater)
  foreach(size 16 22 24 32 48 64 128 256)
    tarvel_render_svg(SOURCE ${tarvel_icon_source}
      OUTPUT ${tarvel_dist_build}/icons/${size}x${size}/${TARVEL_APP_ID}.png
      WIDTH ${size} OUTPUT_VARIABLE icon)
    list(APPEND tarvel_build_documents ${icon})
    install(FILES ${icon} DESTINATION ${tarvel_icons}/${size}x${size}/apps
            COMPONENT tarvel-updater)
  endforeach()
endif()

add_custom_target(tarvel_install_files ALL DEPENDS ${tarvel_build_documents})
