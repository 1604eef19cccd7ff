# What the wizard needs beside tarvel-updater.exe on Windows, as Debian has no windeployqt:
# the Qt DLLs it links, the windows platform plugin, the Vista style plugin and the
# MinGW-w64 runtime that Qt's DLLs and the wizard share (libstdc++, libgcc, winpthread).
# Every one is stripped into the build folder, and installed from there with the wizard
# (component tarvel-updater):
#
#   cmake --build --preset mingw --target tarvel-updater-deploy   # into build-mingw/deploy
#
# Also lets the Qt programs of the build (the wizard's tests) run under Wine from the
# build folder: the emulator finds the same DLLs and plugins through WINEPATH. Included from the top CMakeLists.txt in a MinGW build with Qt, before
# any target is defined.

# name of the DLL or plugin in the deploy folder -> where it comes from
set(tarvel_deploy_files)
foreach(module Core Gui Widgets)
  get_target_property(location Qt6::${module} IMPORTED_LOCATION_RELEASE)
  list(APPEND tarvel_deploy_files "Qt6${module}.dll=${location}")
endforeach()
foreach(plugin platforms/qwindows=QWindowsIntegrationPlugin
               styles/qwindowsvistastyle=QWindowsVistaStylePlugin)
  string(REGEX MATCH "^[^=]+" name "${plugin}")
  string(REGEX REPLACE "^[^=]+=" "" target "${plugin}")
  get_target_property(location Qt6::${target} IMPORTED_LOCATION_RELEASE)
  list(APPEND tarvel_deploy_files "${name}.dll=${location}")
endforeach()
foreach(runtime libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}.dll
                  OUTPUT_VARIABLE location OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(location "${location}" REALPATH)
  if(NOT EXISTS "${location}")
    message(FATAL_ERROR "windows_deploy: ${runtime}.dll not found beside ${CMAKE_CXX_COMPILER}")
  endif()
  list(APPEND tarvel_deploy_files "${runtime}.dll=${location}")
endforeach()

set(tarvel_stripped ${PROJECT_BINARY_DIR}/deploy-stripped)
set(tarvel_stripped_files)
foreach(entry ${tarvel_deploy_files})
  string(REGEX MATCH "^[^=]+" name "${entry}")
  string(REGEX REPLACE "^[^=]+=" "" location "${entry}")
  add_custom_command(OUTPUT ${tarvel_stripped}/${name}
    COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${tarvel_stripped}/${name} ${location}
    DEPENDS ${location}
    COMMENT "Stripping ${name}"
    VERBATIM)
  list(APPEND tarvel_stripped_files ${tarvel_stripped}/${name})
  get_filename_component(destination "${name}" DIRECTORY)
  install(FILES ${tarvel_stripped}/${name} DESTINATION ./${destination} COMPONENT tarvel-updater)
endforeach()
add_custom_target(tarvel_deploy_files ALL DEPENDS ${tarvel_stripped_files})

# The deploy folder: the wizard and what it needs, as the installer lays it out (the
# wizard's own install rule is in cmake/install.cmake).
function(tarvel_add_deploy_target)
  add_custom_target(tarvel-updater-deploy
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/deploy
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --component tarvel-updater
            --prefix ${PROJECT_BINARY_DIR}/deploy --strip
    DEPENDS tarvel-updater tarvel_deploy_files
    COMMENT "Deploy folder of the wizard in ${PROJECT_BINARY_DIR}/deploy"
    VERBATIM)
endfunction()

# Wine: every DLL of Qt and of the runtime linked into one folder on its search path (one
# folder, as a list in WINEPATH would not survive the emulator's command line), with Qt's
# plugins beside it where Qt looks for them (../plugins from Qt6Core.dll).
if(NOT TARVEL_QT_MINGW OR NOT CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
set(tarvel_wine_qt ${PROJECT_BINARY_DIR}/wine-qt)
file(REMOVE_RECURSE ${tarvel_wine_qt})
file(MAKE_DIRECTORY ${tarvel_wine_qt}/bin)
file(CREATE_LINK ${TARVEL_QT_MINGW}/plugins ${tarvel_wine_qt}/plugins SYMBOLIC)
file(GLOB tarvel_qt_dlls ${TARVEL_QT_MINGW}/bin/*.dll)
foreach(entry ${tarvel_deploy_files} ${tarvel_qt_dlls})
  string(REGEX REPLACE "^[^=]+=" "" location "${entry}")
  get_filename_component(name "${location}" NAME)
  if(NOT EXISTS ${tarvel_wine_qt}/bin/${name} AND NOT entry MATCHES "^[a-z]+/")
    file(CREATE_LINK ${location} ${tarvel_wine_qt}/bin/${name} SYMBOLIC)
  endif()
endforeach()
# (Windows takes forward slashes, which no command line in between escapes.)
set(tarvel_wine_path "Z:${tarvel_wine_qt}/bin")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env "WINEPATH=${tarvel_wine_path}"
    ${CMAKE_CROSSCOMPILING_EMULATOR})

