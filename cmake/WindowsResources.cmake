# A Windows build carries the icon, the version information and the manifest as resources.
function(add_windows_resources target rc version)
  string(REPLACE "." ";" parts ${version})
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 release)
  list(GET parts 3 build)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/resources/windows/${rc})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/resources/windows/${rc} TARGET_DIRECTORY ${target}
    PROPERTIES COMPILE_DEFINITIONS
    "APP_VER_MAJOR=${major};APP_VER_MINOR=${minor};APP_VER_RELEASE=${release};APP_VER_BUILD=${build}")
  if(MSVC)
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
add_windows_resources(Corvane corvane.rc ${CORVANE_FILE_VERSION})
add_windows_resources(Vantrel vantrel.rc ${VANTREL_FILE_VERSION})
