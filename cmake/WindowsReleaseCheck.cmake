# The check of a Windows release folder as it stands, not as made: each binary 64-bit and
# stripped, each DLL it imports shipped beside the programs (where Windows looks for a
# plugin's DLLs too) or Windows' own, each DLL imported by something shipped, no client
# library (the office brings its own), and nothing else in it.
#   cmake -DDIR=FOLDER -DOBJDUMP=x86_64-w64-mingw32-objdump -P WindowsReleaseCheck.cmake
# or included, for check_windows_release(FOLDER OBJDUMP) and windows_system_dll_regexes.
# An install script and cmake -P start with the oldest policies.
cmake_policy(VERSION 3.21...3.31)

# What Windows 10 and 11 bring, so never shipped (lower case).
set(windows_system_dlls
  advapi32.dll authz.dll bcrypt.dll cfgmgr32.dll comctl32.dll comdlg32.dll crypt32.dll
  d2d1.dll d3d9.dll d3d11.dll d3d12.dll d3dcompiler_47.dll dcomp.dll dnsapi.dll dwmapi.dll
  dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll msimg32.dll
  msvcrt.dll ncrypt.dll netapi32.dll ntdll.dll ole32.dll oleacc.dll oleaut32.dll opengl32.dll
  powrprof.dll propsys.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll shell32.dll
  shlwapi.dll ucrtbase.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll
  winspool.drv wintrust.dll ws2_32.dll wtsapi32.dll)
set(windows_system_dll_regexes "^api-ms-win-" "^ext-ms-win-")
foreach(dll IN LISTS windows_system_dlls)
  string(REPLACE "." "\\." dll "${dll}")
  list(APPEND windows_system_dll_regexes "^${dll}$")
endforeach()
# Loaded by Qt, so imported by nothing: shipped by name.
set(windows_release_plugins plugins/platforms/qwindows.dll)

# windows_pe_dump(FILE OBJDUMP OUT): FILE's headers, sections and imports; fails if it is no
# x86-64 Windows binary.
function(windows_pe_dump file objdump out)
  execute_process(COMMAND ${objdump} -h -p ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT dump MATCHES "file format pei-x86-64")
    message(FATAL_ERROR "${file} is not an x86-64 Windows binary ${err}")
  endif()
  set(${out} "${dump}" PARENT_SCOPE)
endfunction()

# windows_imports(DUMP OUT): the lower-case names of the DLLs a dump shows imported.
function(windows_imports dump out)
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(windows_is_system_dll name out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(regex IN LISTS windows_system_dll_regexes)
    if(name MATCHES "${regex}")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(check_windows_release dir objdump)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  list(SORT files)
  foreach(rel IN LISTS files)
    string(TOLOWER "${rel}" name)
    if(NOT rel MATCHES "^[A-Za-z0-9._+/-]+$")
      message(FATAL_ERROR "shipped ${rel} has a name the installer cannot take")
    elseif(name MATCHES "(^|/)(fbclient|gds32)\\.dll$")
      message(FATAL_ERROR "shipped ${rel} is a client library's name: the office brings its own")
    endif()
  endforeach()
  set(binaries "${files}")
  list(FILTER binaries INCLUDE REGEX "\\.([eE][xX][eE]|[dD][lL][lL])$")
  set(top "")
  foreach(rel IN LISTS binaries)
    if(NOT rel MATCHES "/")
      string(TOLOWER "${rel}" name)
      list(APPEND top "${name}")
    endif()
  endforeach()
  set(imported "")
  foreach(rel IN LISTS binaries)
    windows_pe_dump(${dir}/${rel} ${objdump} dump)
    if(dump MATCHES "\n *[0-9]+ \\.debug_")
      message(FATAL_ERROR "shipped ${rel} still holds debug information")
    endif()
    if(rel MATCHES "\\.exe$" AND NOT dump MATCHES "\\.gnu_debuglink")
      message(FATAL_ERROR "${rel} has no link to its debug information")
    endif()
    windows_imports("${dump}" names)
    foreach(name IN LISTS names)
      list(APPEND imported "${name}")
      windows_is_system_dll("${name}" system)
      if(NOT name IN_LIST top AND NOT system)
        message(FATAL_ERROR "shipped ${rel} imports ${name}, which is not shipped")
      endif()
    endforeach()
  endforeach()
  foreach(rel IN LISTS files)
    string(TOLOWER "${rel}" name)
    if(rel MATCHES "^(Corvane\\.exe|Vantrel\\.exe|qt\\.conf|translations/qtbase_bg\\.qm)$"
           OR rel IN_LIST windows_release_plugins)
      continue()
    elseif(name MATCHES "^[^/]+\\.dll$")
      if(NOT name IN_LIST imported)
        message(FATAL_ERROR "shipped ${rel} is imported by nothing shipped")
      endif()
    else()
      message(FATAL_ERROR "shipped ${rel} should not be there")
    endif()
  endforeach()
  foreach(rel Corvane.exe Vantrel.exe qt.conf translations/qtbase_bg.qm ${windows_release_plugins})
    if(NOT rel IN_LIST files)
      message(FATAL_ERROR "${rel} is missing from ${dir}")
    endif()
  endforeach()
  list(LENGTH files count)
  message(STATUS "Checked: ${dir}, ${count} files")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DIR OR NOT OBJDUMP)
    message(FATAL_ERROR "usage: cmake -DDIR=FOLDER -DOBJDUMP=OBJDUMP -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  check_windows_release(${DIR} ${OBJDUMP})
endif()
