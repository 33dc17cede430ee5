# Shared by the generator scripts (cmake -P) that build tables from the names
# the subsystem libraries define.

# Stops with "<tool>: -D<VAR>=... is missing" for the first of the named
# variables that is not defined.
function(qb_require_defines tool)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var})
      message(FATAL_ERROR "${tool}: -D${var}=... is missing")
    endif()
  endforeach()
endfunction()

# Sets defined_<name> to 1 in the caller for every name that one of the
# archives (a "|"-separated list) defines with external linkage and with one
# of the nm symbol kinds in the letters of kinds ("TWi": routines only). C++
# names are mangled and never match a C name of a list. Stops when nm fails.
function(qb_read_defined tool nm archives kinds)
  string(REPLACE "|" ";" archive_list "${archives}")
  foreach(archive IN LISTS archive_list)
    execute_process(COMMAND "${nm}" --defined-only -g "${archive}"
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${tool}: ${nm} failed on ${archive}: ${err}")
    endif()
    string(REGEX MATCHALL "[0-9a-fA-F]+ [${kinds}] [^\n]+" lines "${symbols}")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[0-9a-fA-F]+ [${kinds}] " "" name "${line}")
      set("defined_${name}" 1 PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()
