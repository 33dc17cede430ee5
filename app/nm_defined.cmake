# Shared by the generator scripts (cmake -P) that build tables from the names
# the subsystem libraries define, the C library's routines and data of the
# list of exported names, and the list of routines that stand under symbols
# of their own.

# Stops with "<tool>: -D<VAR>=... is missing" for the first of the named
# variables that is not defined.
function(qb_require_defines tool)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${tool}: -D${var}=... is missing")
    endif()
  endforeach()
endfunction()

# Sets out in the caller to the names that the archives (a "|"-separated
# list) define with external linkage and with one of the nm symbol kinds in
# the letters of kinds, as nm prints them with the extra options (a list,
# "-C" to demangle); only plain names count. Stops when nm fails.
function(qb_nm_defined_names tool nm archives options kinds out)
  set(names "")
  string(REPLACE "|" ";" archive_list "${archives}")
  foreach(archive IN LISTS archive_list)
    execute_process(COMMAND "${nm}" ${options} --defined-only -g "${archive}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${tool}: ${nm} failed on ${archive}: ${err}")
    endif()
    # The archives define many thousands of C++ names, mangled (_Z...) or,
    # demangled, members of classes and namespaces: none is a plain name, and
    # they are dropped in one pass before the lines are walked.
    string(REGEX REPLACE "[0-9a-fA-F]+ [A-Za-z] _Z[^\n]*\n" "" symbols "${symbols}")
    string(REGEX REPLACE "[0-9a-fA-F]+ [A-Za-z] [^\n(]*::[^\n]*\n" "" symbols "${symbols}")
    string(REGEX MATCHALL "[0-9a-fA-F]+ [${kinds}] [^\n]+" lines "${symbols}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[0-9a-fA-F]+ [${kinds}] " "" name "${line}")
      # A demangled C++ routine shows its parameters: the name is what comes
      # before. Members of classes and namespaces, operators and template
      # instances are no plain names and are left out.
      string(REGEX REPLACE "\\(.*$" "" name "${name}")
      if(name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        list(APPEND names "${name}")
      endif()
    endforeach()
  endforeach()
  set("${out}" "${names}" PARENT_SCOPE)
endfunction()

# Sets defined_<name> to 1 in the caller for every name that one of the
# archives (a "|"-separated list) defines with external linkage and with one
# of the nm symbol kinds in the letters of kinds ("TWi": routines only). C++
# names are mangled and never match a C name of a list. Stops when nm fails.
function(qb_read_defined tool nm archives kinds)
  qb_nm_defined_names("${tool}" "${nm}" "${archives}" "" "${kinds}" names)
  foreach(name IN LISTS names)
    set("defined_${name}" 1 PARENT_SCOPE)
  endforeach()
endfunction()

# Sets own_<name> to the symbol in the caller for every line "<name> <symbol>"
# of the list of routines that stand under a symbol of their own
# (platform/ownsymbols.txt). Stops at a malformed line.
function(qb_read_own_symbols tool list)
  file(STRINGS "${list}" lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) ([A-Za-z_][A-Za-z0-9_]*)$")
      message(FATAL_ERROR "${tool}: bad line in ${list}: '${line}'")
    endif()
    set("own_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" PARENT_SCOPE)
  endforeach()
endfunction()

# Sets libc_<name> to 1 in the caller for every "libc <name>" and
# "libc data <name>" line of the
# list of exported names (platform/sparcsymtab.txt): the routines and data of
# the C and math libraries that the program links.
function(qb_read_libc_names tool list)
  file(STRINGS "${list}" lines REGEX "^libc ")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^libc (data )?([A-Za-z_][A-Za-z0-9_]*)$")
      message(FATAL_ERROR "${tool}: bad line in ${list}: '${line}'")
    endif()
    set("libc_${CMAKE_MATCH_2}" 1 PARENT_SCOPE)
  endforeach()
endfunction()
