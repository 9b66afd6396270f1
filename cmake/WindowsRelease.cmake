# The Windows release. `cmake --install` makes the folder that runs as it is: both programs,
# the Qt and MinGW DLLs they import, Qt's Windows platform plugin, qt.conf and Qt's Bulgarian
# translation, every binary stripped and its debug information kept apart
# (cmake/WindowsReleaseFolder.cmake); CPack makes the installer and the zip of that folder
# (scripts/windows.sh release runs both).
#
# No style plugin: the programs draw with Qt's own Fusion style, which Qt Widgets holds.
set(CORVANE_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH
  "Where qtbase_bg.qm is (Debian's qt6-translations-l10n)")
if(NOT EXISTS ${CORVANE_QT_TRANSLATIONS}/qtbase_bg.qm)
  message(FATAL_ERROR "no ${CORVANE_QT_TRANSLATIONS}/qtbase_bg.qm: install qt6-translations-l10n")
endif()

set(release_name Corvane-${CORVANE_FILE_VERSION})
# The folder `cmake --install` fills for CPack (its debug information goes to symbols/ beside it).
set(release_dir ${CMAKE_BINARY_DIR}/release)
set(release_stage ${release_dir}/${release_name})

install(TARGETS Corvane Vantrel RUNTIME DESTINATION .)
# Debian's Qt leaves the plugins' packages out of find_package(Qt6): this one is named.
find_package(Qt6QWindowsIntegrationPlugin CONFIG REQUIRED PATHS ${Qt6Gui_DIR} NO_DEFAULT_PATH)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION plugins/platforms)
install(FILES ${CORVANE_QT_TRANSLATIONS}/qtbase_bg.qm DESTINATION translations)
# Qt's paths from the programs' folder, so the installed copy finds its plugin and the
# translation wherever it is put.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/qt.conf NEWLINE_STYLE CRLF
  CONTENT "[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)

# Where the imported DLLs are found, first folder first: Qt's, then the run time of the very
# compiler the build uses.
get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(dll_dirs ${qt_core} DIRECTORY)
foreach(lib libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${lib}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "the MinGW compiler ${CMAKE_CXX_COMPILER} has no ${lib}")
  endif()
  get_filename_component(path ${path} REALPATH)
  get_filename_component(dir ${path} DIRECTORY)
  list(APPEND dll_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES dll_dirs)

foreach(tool OBJDUMP OBJCOPY STRIP)
  if(NOT CMAKE_${tool})
    message(FATAL_ERROR "no CMAKE_${tool}: the MinGW binutils are missing")
  endif()
endforeach()
# After every file above is installed: install(CODE) runs in the order the rules are given.
install(CODE "
  set(release_objdump [[${CMAKE_OBJDUMP}]])
  set(release_objcopy [[${CMAKE_OBJCOPY}]])
  set(release_strip [[${CMAKE_STRIP}]])
  set(release_dll_dirs [[${dll_dirs}]])
  set(release_dll_links [[${CMAKE_BINARY_DIR}/release-dll-links]])
  include([[${CMAKE_CURRENT_LIST_DIR}/WindowsReleaseFolder.cmake]])
")

# CPack packs the folder `cmake --install` made, as it stands: installing again for each
# package would walk, strip and check the same files once more.
set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "${release_stage};.")
set(CPACK_PACKAGE_DIRECTORY ${release_dir})
set(CPACK_PACKAGE_NAME Corvane)
set(CPACK_PACKAGE_VERSION ${CORVANE_FILE_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Corvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Corvane)
set(CPACK_SYSTEM_NAME windows-x86_64)
# The names that hang on the version are set per package, from the version cpack is given
# (cpack -D CPACK_PACKAGE_VERSION=... makes another, as the upgrade test does).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/WindowsReleasePackages.cmake)
# cmake/NSIS.template.in is taken before CPack's own.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Corvane)
set(CPACK_NSIS_UNINSTALL_NAME uninstall)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/windows/app.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/windows/app.ico)
# Warnings are errors: one would mean a page or string not as written.
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "-WX -V2")
include(CPack)
