# Lists the names of the routines and data that the subsystem libraries
# define, C++ definitions included (demangled), one a line and sorted, for
# the tests of the routine tables (cmake -P, at build time). Members of
# classes and namespaces, operators and template instances are left out:
# the tables name free routines and data only.
#   -DNM=<nm> -DARCHIVES=<a|b|...> -DOUT=<list>
cmake_minimum_required(VERSION 3.25)

foreach(var NM ARCHIVES OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "defined_names: -D${var}=... is missing")
  endif()
endforeach()

set(names "")
string(REPLACE "|" ";" archive_list "${ARCHIVES}")
foreach(archive IN LISTS archive_list)
  execute_process(COMMAND "${NM}" -C --defined-only -g "${archive}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "defined_names: ${NM} failed on ${archive}: ${err}")
  endif()
  string(REGEX MATCHALL "[0-9a-fA-F]+ [TWiDRBVu] [^\n]+" lines "${symbols}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]+ . " "" name "${line}")
    # A C++ routine shows its parameters: the name is what comes before.
    string(REGEX REPLACE "\\(.*$" "" name "${name}")
    if(name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      list(APPEND names "${name}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names COMPARE STRING)
list(JOIN names "\n" text)
file(WRITE "${OUT}.tmp" "${text}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
