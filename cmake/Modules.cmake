# SPDX-FileCopyrightText: Selvoran contributors
# SPDX-License-Identifier: GPL-3.0-or-later

# The program's modules: shared libraries it loads on first use (src/platform/module), so that
# what the first rows do not need (the history window with Qt Charts, the workbook writer with
# libxlsxwriter) is no part of its start-up.
#
# A module holds its own code and links its own libraries, but not the program's static
# libraries: the program gives it their symbols when it loads it. For that, the program's link
# exports exactly the symbols the module takes from it and keeps the code behind them
# (selvoran_serve_modules), from a list made from the built module (ModuleImports.cmake).
include(GNUInstallDirs)

# Where the build puts the modules (its real path: the program compares it with its own, which
# the kernel gives with every link resolved), and where they are installed.
file(REAL_PATH ${PROJECT_BINARY_DIR} SELVORAN_BUILD_DIR)
set(SELVORAN_MODULE_BUILD_DIR ${SELVORAN_BUILD_DIR}/modules)
set(SELVORAN_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/selvoran)
# The installed modules' folder as the program finds it: from its own folder.
file(RELATIVE_PATH SELVORAN_MODULE_DIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
  ${CMAKE_INSTALL_FULL_LIBDIR}/selvoran)

# selvoran_add_module(NAME OBJECTS <object library> LIBS <libraries>...)
# The module libNAME.so from the object library's code, linked to LIBS, built into the build's
# module folder and installed into the installed one.
function(selvoran_add_module name)
  cmake_parse_arguments(ARG "" "OBJECTS" "LIBS" ${ARGN})
  add_library(${name} MODULE $<TARGET_OBJECTS:${ARG_OBJECTS}>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${SELVORAN_MODULE_BUILD_DIR})
  install(TARGETS ${name} LIBRARY DESTINATION ${SELVORAN_MODULE_INSTALL_DIR})
  set_property(GLOBAL APPEND PROPERTY SELVORAN_MODULES ${name})
  set_property(GLOBAL APPEND PROPERTY SELVORAN_MODULE_CODE ${ARG_OBJECTS})
endfunction()

function(selvoran_module_imports_file module out)
  set(${out} ${PROJECT_BINARY_DIR}/modules-imports/lib${module}.imports PARENT_SCOPE)
endfunction()

# selvoran_module_imports(LIBRARY...)
# For each module added so far, the list of the symbols it takes from the program, among those the
# given static libraries (the program's) define. Called once every module and library is defined.
function(selvoran_module_imports)
  get_property(modules GLOBAL PROPERTY SELVORAN_MODULES)
  set(archives)
  foreach(library IN LISTS ARGN)
    list(APPEND archives $<TARGET_FILE:${library}>)
  endforeach()
  foreach(module IN LISTS modules)
    selvoran_module_imports_file(${module} imports)
    add_custom_command(OUTPUT ${imports}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:${module}> "-DARCHIVES=${archives}"
              -DOUTPUT=${imports} -P ${PROJECT_SOURCE_DIR}/cmake/ModuleImports.cmake
      DEPENDS ${module} ${ARGN} ${PROJECT_SOURCE_DIR}/cmake/ModuleImports.cmake
      COMMENT "Listing the symbols lib${module}.so takes from the program"
      VERBATIM)
    add_custom_target(${module}-imports DEPENDS ${imports})
  endforeach()
endfunction()

# selvoran_serve_modules(TARGET): lets the program TARGET load every module: its link exports the
# symbols the modules take from it and keeps the code behind them, and it is built after them.
function(selvoran_serve_modules target)
  get_property(modules GLOBAL PROPERTY SELVORAN_MODULES)
  foreach(module IN LISTS modules)
    selvoran_module_imports_file(${module} imports)
    target_link_options(${target} PRIVATE "LINKER:@${imports}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${imports})
    add_dependencies(${target} ${module} ${module}-imports)
  endforeach()
endfunction()
