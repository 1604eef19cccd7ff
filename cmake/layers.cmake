# Layers the build enforces. Each layer is a target of its own, so that a call into a layer
# above fails to link; and each target's folder is checked when it builds, so that an
# include of a header from a layer above (which would compile, since every target sees the
# project's root) fails too, naming the file and the include.
#
#   tarvel_check_layer(target FOLDERS dir... ALLOWED dir...)
#
# FOLDERS: the target's folders, relative to the project root (their own files only, not
# their subfolders). ALLOWED: the folders whose headers they may include; a header of no
# folder is one the build generates.
set(tarvel_layer_check_script ${CMAKE_CURRENT_LIST_DIR}/check_layer.cmake)

function(tarvel_check_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "FOLDERS;ALLOWED")
  set(files)
  foreach(folder ${layer_FOLDERS})
    file(GLOB folder_files CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND files ${folder_files})
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layer.stamp)
  string(REPLACE ";" "," allowed "${layer_ALLOWED}")
  string(REPLACE ";" "," folders "${layer_FOLDERS}")
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFOLDERS=${folders}
            -DALLOWED=${allowed} -DSTAMP=${stamp} -P ${tarvel_layer_check_script}
    DEPENDS ${files} ${tarvel_layer_check_script}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()
