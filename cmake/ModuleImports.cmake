# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

# Lists the symbols a module takes from the program, as options for the program's link: each
# symbol the module leaves undefined and one of the program's static libraries defines is kept in
# the program (--undefined: the library's object that defines it is linked even when nothing else
# of the program calls it) and exported for the module to bind to (--export-dynamic-symbol). The
# program exports nothing else. The file is rewritten only when the list changes, so a module
# rebuilt with the same needs does not relink the program.
#   cmake -DNM=nm -DMODULE=libx.so -DARCHIVES="a.a;b.a" -DOUTPUT=libx.imports -P ModuleImports.cmake
foreach(variable NM MODULE ARCHIVES OUTPUT)
  if(NOT ${variable})
    message(FATAL_ERROR "ModuleImports.cmake needs -D${variable}")
  endif()
endforeach()

execute_process(COMMAND ${NM} --dynamic --undefined-only --format=just-symbols ${MODULE}
  OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
execute_process(COMMAND ${NM} --defined-only --extern-only --format=just-symbols ${ARCHIVES}
  OUTPUT_VARIABLE defined RESULT_VARIABLE failed ERROR_QUIET)
if(failed)
  message(FATAL_ERROR "${NM} could not read the program's libraries")
endif()

string(REPLACE "\n" ";" defined "${defined}")
foreach(symbol IN LISTS defined)
  set("program:${symbol}" 1)
endforeach()
string(REPLACE "\n" ";" undefined "${undefined}")
set(options "")
foreach(symbol IN LISTS undefined)
  if(symbol AND DEFINED "program:${symbol}")
    string(APPEND options "--undefined=${symbol}\n--export-dynamic-symbol=${symbol}\n")
  endif()
endforeach()

get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${OUTPUT}.new "${options}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
