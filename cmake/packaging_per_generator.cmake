# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): which components
# go into which package.
if(CPACK_GENERATOR STREQUAL "ZIP")
  # The archive holds tarvel-flash.exe with its read-me, licence and samples.
  set(CPACK_COMPONENTS_ALL tarvel-flash)
endif()
