# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): which components
# go into which package.
if(CPACK_GENERATOR STREQUAL "ZIP")
  # The archive holds tarvel-flash.exe with its read-me, licence and samples.
  set(CPACK_COMPONENTS_ALL tarvel-flash)
  # ... and unpacks into a folder of its own name.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME tarvel-flash-${CPACK_PACKAGE_VERSION}-win64)
endif()
if(CPACK_GENERATOR STREQUAL "NSIS")
  # The installer holds every component of the Windows build: the wizard, and the
  # command-line tool with its read-me and samples, as one piece (NSIS takes no '-' in
  # the component names).
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_PACKAGE_FILE_NAME tarvel-updater-${CPACK_PACKAGE_VERSION}-win64-setup)
endif()
