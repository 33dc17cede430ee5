# Lists the names of the routines and data that the subsystem libraries
# define, C++ definitions included (demangled), one a line and sorted, for
# the tests of the routine tables (cmake -P, at build time). Members of
# classes and namespaces, operators and template instances are left out:
# the tables name free routines and data only.
#   -DNM=<nm> -DARCHIVES=<a|b|...> -DOUT=<list>
cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/../../app/nm_defined.cmake")
qb_require_defines(defined_names NM ARCHIVES OUT)

qb_nm_defined_names(defined_names "${NM}" "${ARCHIVES}" "-C" "TWiDRBVu" names)
list(REMOVE_DUPLICATES names)
list(SORT names COMPARE STRING)
list(JOIN names "\n" text)
file(WRITE "${OUT}.tmp" "${text}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
