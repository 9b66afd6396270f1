# Run by `cmake --install` of the Windows build, after the programs, the plugin, the
# translation and qt.conf are in place (cmake/WindowsRelease.cmake passes the release_*
# values): the DLLs they import, each binary's debug information apart as FILE.debug in
# symbols/NAME/ beside the folder NAME, at FILE's place (unzipped over the programs, gdb finds
# it), then the check of the folder as it stands.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsReleaseCheck.cmake)
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
get_filename_component(parent "${dir}" DIRECTORY)
get_filename_component(name "${dir}" NAME)
set(symbols "${parent}/symbols/${name}")
# An install script and cmake -P start with the oldest policies.
cmake_policy(VERSION 3.21...3.31)

# CMake looks the imported names up in lower case and then reads the file by the name as
# imported, which on this file system finds no Qt6Core.dll: it looks in a folder of links to
# the DLLs of release_dll_dirs by both names, made first folder first.
file(REMOVE_RECURSE ${release_dll_links})
file(MAKE_DIRECTORY ${release_dll_links})
foreach(from IN LISTS release_dll_dirs)
  file(GLOB dlls LIST_DIRECTORIES false ${from}/*.dll ${from}/*.DLL)
  foreach(path IN LISTS dlls)
    get_filename_component(dll ${path} NAME)
    string(TOLOWER "${dll}" key)
    if(NOT DEFINED name_of_${key})
      set(name_of_${key} ${dll})
      file(CREATE_LINK ${path} ${release_dll_links}/${key} SYMBOLIC)
      if(NOT dll STREQUAL key)
        file(CREATE_LINK ${path} ${release_dll_links}/${dll} SYMBOLIC)
      endif()
    endif()
  endforeach()
endforeach()

# What the programs and the plugin import, and what that imports in turn. A cross build has
# to name the platform and the tool; install(RUNTIME_DEPENDENCY_SET) refuses one.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${release_objdump})
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${dir}/Corvane.exe ${dir}/Vantrel.exe
  MODULES ${dir}/${windows_release_plugins}
  DIRECTORIES ${release_dll_links}
  PRE_EXCLUDE_REGEXES ${windows_system_dll_regexes}
  RESOLVED_DEPENDENCIES_VAR found
  UNRESOLVED_DEPENDENCIES_VAR missing)
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "imported, but neither in ${release_dll_dirs} nor a Windows DLL: ${missing}")
endif()
foreach(path IN LISTS found)
  get_filename_component(key ${path} NAME)
  string(TOLOWER "${key}" key)
  get_filename_component(real ${path} REALPATH)
  message(STATUS "Installing: ${dir}/${name_of_${key}}")
  file(COPY_FILE ${real} ${dir}/${name_of_${key}})
endforeach()
file(REMOVE_RECURSE ${release_dll_links})

# Debug information apart, then stripped, with a link by name and checksum that gdb follows.
function(has_section file section out)
  execute_process(COMMAND ${release_objdump} -h ${file} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${sections}" " ${section} " at)
  if(at EQUAL -1)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()
foreach(exe Corvane.exe Vantrel.exe)
  # Debug information of the program's own code, compiled as C++: MinGW's start-up code, in
  # C, brings some of its own to every program, -g or not. Without it the symbols zip would
  # be empty and a crash report unreadable.
  execute_process(COMMAND ${release_objdump} --dwarf=info --dwarf-depth=1 ${dir}/${exe}
    OUTPUT_VARIABLE units ERROR_QUIET)
  if(NOT units MATCHES "DW_AT_producer *: GNU C\\+\\+")
    message(FATAL_ERROR "${exe} has no debug information: build it RelWithDebInfo")
  endif()
endforeach()
file(GLOB_RECURSE binaries LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
list(FILTER binaries INCLUDE REGEX "\\.([eE][xX][eE]|[dD][lL][lL])$")
file(REMOVE_RECURSE ${symbols})
foreach(rel IN LISTS binaries)
  set(file ${dir}/${rel})
  has_section(${file} .debug_info debug)
  if(debug)
    get_filename_component(rel_dir ${symbols}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${rel_dir})
    execute_process(COMMAND ${release_objcopy} --only-keep-debug ${file} ${symbols}/${rel}.debug
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(rel MATCHES "\\.exe$")
    execute_process(COMMAND ${release_strip} --strip-all ${file} COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND ${release_strip} --strip-unneeded ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(debug)
    execute_process(COMMAND ${release_objcopy} --add-gnu-debuglink=${symbols}/${rel}.debug ${file}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

check_windows_release(${dir} ${release_objdump})
