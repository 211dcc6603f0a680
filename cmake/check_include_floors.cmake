# The floors hold for every include: no source file may include a header by climbing out of
# its folder ("../"), which would let a lower library reach a higher one's header, or a test
# reach another test folder's files, past the include paths its target was given.
#
#   cmake -DROOT=<source tree> -P check_include_floors.cmake   fails, naming each offending line
#   cmake -DSELFTEST=ON -P check_include_floors.cmake           checks the check on files of its own
#
# Build trees (folders holding a CMakeCache.txt) and .git are not searched.

cmake_minimum_required(VERSION 3.21)

set(_extensions h hh hpp hxx ipp inl c cc cpp cxx)
set(_climbing "#[ \t]*include[ \t]*[<\"][^>\"]*\\.\\./")

# Appends to OUT_VAR "file: line" for every include of a source file under `dir` that climbs.
function(find_climbing_includes dir out_var)
  set(found "")
  file(GLOB _children LIST_DIRECTORIES true "${dir}/*")
  foreach(child ${_children})
    get_filename_component(name "${child}" NAME)
    if(IS_DIRECTORY "${child}")
      if(name STREQUAL ".git" OR EXISTS "${child}/CMakeCache.txt")
        continue()
      endif()
      find_climbing_includes("${child}" sub)
      list(APPEND found ${sub})
    else()
      get_filename_component(ext "${child}" LAST_EXT)
      string(REGEX REPLACE "^\\." "" ext "${ext}")
      if(ext IN_LIST _extensions)
        file(STRINGS "${child}" lines REGEX "${_climbing}")
        foreach(line ${lines})
          file(RELATIVE_PATH rel "${ROOT}" "${child}")
          string(STRIP "${line}" line)
          list(APPEND found "${rel}: ${line}")
        endforeach()
      endif()
    endif()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

if(SELFTEST)
  string(RANDOM LENGTH 8 _tag)
  set(ROOT "${CMAKE_CURRENT_BINARY_DIR}/include_floors_selftest_${_tag}")
  file(MAKE_DIRECTORY "${ROOT}/lower" "${ROOT}/higher" "${ROOT}/build")
  file(WRITE "${ROOT}/higher/screen.h" "#pragma once\n")
  file(WRITE "${ROOT}/lower/ok.cpp" "#include \"screen.h\"\n#include <QString>\n// see ../higher for the rest\n")
  file(WRITE "${ROOT}/lower/quoted.cpp" "#include \"../higher/screen.h\"\n")
  file(WRITE "${ROOT}/lower/angled.h" "  #  include <lower/../../higher/screen.h>\n")
  file(WRITE "${ROOT}/lower/notes.txt" "#include \"../higher/screen.h\"\n")
  file(WRITE "${ROOT}/build/CMakeCache.txt" "")
  file(WRITE "${ROOT}/build/generated.cpp" "#include \"../higher/screen.h\"\n")
  find_climbing_includes("${ROOT}" found)
  file(REMOVE_RECURSE "${ROOT}")
  list(SORT found)
  set(expected "lower/angled.h: #  include <lower/../../higher/screen.h>;lower/quoted.cpp: #include \"../higher/screen.h\"")
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "The include check found\n  ${found}\ninstead of\n  ${expected}")
  endif()
  message(STATUS "The include check finds what climbs and nothing else")
  return()
endif()

if(NOT ROOT)
  message(FATAL_ERROR "check_include_floors.cmake: ROOT (the source tree) is not set")
endif()
find_climbing_includes("${ROOT}" found)
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "Includes that climb out of their folder (use the target's include paths instead):\n  ${text}")
endif()
