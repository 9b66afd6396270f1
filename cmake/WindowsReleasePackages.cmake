# Read by cpack before each package (CPACK_PROJECT_CONFIG_FILE): the names that hang on the
# version, from the version cpack has, so that `cpack -D CPACK_PACKAGE_VERSION=...` makes a
# release of another version from the same folder.
set(CPACK_NSIS_PACKAGE_NAME "Corvane ${CPACK_PACKAGE_VERSION}")
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "Corvane-${CPACK_PACKAGE_VERSION}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  # The zip holds the folder Corvane-VERSION. CPack would name it as the zip: the files go
  # into a folder of that name instead, and no other is made.
  set(CPACK_PACKAGE_FILE_NAME "Corvane-${CPACK_PACKAGE_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(pairs "${CPACK_INSTALLED_DIRECTORIES}")
  set(CPACK_INSTALLED_DIRECTORIES "")
  while(pairs)
    list(POP_FRONT pairs from to)
    if(to STREQUAL ".")
      list(APPEND CPACK_INSTALLED_DIRECTORIES "${from}" "Corvane-${CPACK_PACKAGE_VERSION}")
    else()
      list(APPEND CPACK_INSTALLED_DIRECTORIES "${from}" "Corvane-${CPACK_PACKAGE_VERSION}/${to}")
    endif()
  endwhile()
endif()
